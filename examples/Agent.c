/* Agent <ip address> [symbol]: polls ten words of a PLC's %M memory, and a symbol if one is named, and prints them
 * three times. */
#include <stdio.h>
#include <time.h>

#include "quorvin/Agent.h"

static void QUORVIN_CDECL OnConnection(TlxResult code, const TlxRecord* connection, void* user)
{
    (void)user;
    printf("%s: code %d\n", connection->name, (int)code);
}

/* Plain C cannot sleep; a real host has its own loop. */
static void AwaitNextSecond(void)
{
    const time_t now = time(NULL);
    while (time(NULL) == now)
        ;
}

static TlxResult PrintValues(const char* symbol)
{
    RTS_UI16 words[10];
    RTS_UI8 value[256];
    RTS_I32 size = sizeof(words);
    TlxResult result = TLX_ReadMultipleMemoryValue("plc", "%MW0", 10, words, &size);
    if (result == TLX_OK)
        printf("%%MW0 = %u, %%MW9 = %u\n", words[0], words[9]);

    size = sizeof(value);
    if (result == TLX_OK && symbol != NULL && (result = TLX_ReadSymbolValue("plc", symbol, value, &size)) == TLX_OK)
        printf("%s has %d bytes, the first is %u\n", symbol, (int)size, value[0]);
    return result;
}

int main(int argc, char** argv)
{
    const char* symbol = argc > 2 ? argv[2] : NULL;
    int printed = 0;
    if (argc < 2 || TLX_Initialize() != TLX_OK)
    {
        fprintf(stderr, "usage: Agent <ip address> [symbol]\n");
        return 2;
    }

    /* A request every 100 ms; 2 s between attempts to connect, and 1 s for a response. */
    TLX_NewDataConnect("plc", argv[1], NULL, NULL, 100, 2000, 1000, OnConnection, NULL, NULL);
    TLX_NewMemdataSector("plc", "words", "%MW0", 10, NULL);
    if (symbol != NULL)
    {
        TLX_NewSymdataSector("plc", "symbols", NULL);
        TLX_AddSymbolToSector("plc", "symbols", symbol);
    }

    TLX_StartDataPolling();
    for (int second = 0; second < 20 && printed < 3; ++second)
    {
        AwaitNextSecond();
        printed += PrintValues(symbol) == TLX_OK;
    }
    TLX_StopDataPolling();

    TLX_ReleaseTLXResource();
    TLX_Terminate();
    return printed == 3 ? 0 : 1;
}
