/* Connects to the simulated PLC of Plant.ini, in the working directory, and browses, writes, reads and watches it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorvin/Component.h"
#include "quorvin/Handler.h"

static RTS_HANDLE plc;

static void Require(int succeeded, const char* step)
{
    if (succeeded)
        return;
    fprintf(stderr, "Could not %s.\n", step);
    HandlerExit(plc);
    exit(EXIT_FAILURE);
}

static void ListSymbols(void)
{
    PlcSymbolDesc* symbols;
    RTS_UI32 count;
    Require(HandlerGetAllItems(plc, &symbols, &count) == RESULT_OK, "list the symbols");
    printf("%u symbols:\n", (unsigned)count);
    for (RTS_UI32 i = 0; i < count; ++i)
        printf("  %-20s %s\n", symbols[i].pszName, symbols[i].pszType);
}

static void WriteAndReadBack(void)
{
    const char* names[] = {"Plant.Pump.Speed", "Plant.Product"};
    const float speed = 1450.5f;
    const RTS_UI8* written[] = {(const RTS_UI8*)&speed, (const RTS_UI8*)"Lemonade"};
    Require(HandlerSyncWriteVarsToPlc(plc, names, 2, written) == RESULT_OK, "write");

    PlcVarValue** values;
    RTS_UI32 count;
    RTS_HANDLE read = HandlerSyncReadVarsFromPlc(plc, names, 2, &values, &count);
    Require(read != NULL && values[0]->bValid && values[1]->bValid, "read");
    float speedRead;
    memcpy(&speedRead, values[0]->byData, sizeof speedRead);
    printf("Written and read back: %s = %.1f, %s = %s\n", names[0], speedRead, names[1], (char*)values[1]->byData);
    HandlerSyncReadVarsFromPlcReleaseValues(plc, read);
}

/* The first value of a cyclic list, or -1. */
static RTS_I32 LatestValue(RTS_HANDLE list)
{
    PlcVarValue** values;
    RTS_UI32 count;
    RTS_I32 value = -1;
    if (!HandlerCycEnterVarAccess(plc, list))
        return value;
    if (HandlerCycReadVars(plc, list, &values, &count) == RESULT_OK && values[0]->bValid)
        memcpy(&value, values[0]->byData, sizeof value);
    HandlerCycLeaveVarAccess(plc, list);
    return value;
}

static void WatchAChange(void)
{
    /* The library's events work everywhere. On Windows, CreateEvent and WaitForSingleObject do as well. */
    ApiFunction create, wait;
    Require(CMGetAPI("SysEventCreate", &create, 0) == ERR_OK && CMGetAPI("SysEventWait", &wait, 0) == ERR_OK,
            "find the event functions");
    RTS_HANDLE changed = ((RTS_HANDLE(*)(const char*, RTS_RESULT*))create)(NULL, NULL);

    const char* name = "Plant.Count";
    RTS_HANDLE list = HandlerCycDefineVarList(plc, &name, 1, 50, NULL, changed);
    Require(list != NULL, "define a cyclic list");

    const RTS_I32 count = 42;
    const RTS_UI8* written = (const RTS_UI8*)&count;
    Require(HandlerSyncWriteVarsToPlc(plc, &name, 1, &written) == RESULT_OK, "write");
    do
        Require(((RTS_RESULT(*)(RTS_HANDLE, RTS_UI32))wait)(changed, 20000) == ERR_OK, "see the change");
    while (LatestValue(list) != count);
    printf("The cyclic list reports a change: %s = %d\n", name, (int)LatestValue(list));

    HandlerCycDeleteVarList(plc, list); /* and with it the event */
}

int main(void)
{
    plc = HandlerInitByFilePlcName("Plant", "Plant.ini", NULL);
    Require(plc != NULL, "find the PLC in Plant.ini");
    Require(HandlerConnect(plc, 0) == RESULT_OK, "connect");
    printf("Connected to %s.\n", HandlerGetName(plc));

    ListSymbols();
    WriteAndReadBack();
    WatchAChange();

    HandlerExit(plc);
    return EXIT_SUCCESS;
}
