#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpBinTagUtil/StreamBuffer.h"

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(BTagWriterInit),
    C_ROW(BTagWriterInit2),
    C_ROW(BTagWriterFileInit),
    C_ROW(BTagWriterFileInit2),
    C_ROW(BTagWriterFileStreamInit),
    C_ROW(BTagWriterFileStreamInit2),
    C_ROW(BTagWriterStartService),
    C_ROW(BTagWriterFinishService),
    C_ROW(BTagWriterFinish),
    C_ROW(BTagWriterStartTag),
    C_ROW(BTagWriterEndTag),
    C_ROW(BTagWriterAppendBlob),
    C_ROW(BTagWriterAppendString),
    C_ROW(BTagWriterAppendWString),
    C_ROW(BTagWriterAppendRaw),
    C_ROW(BTagWriterAppendFillBytes),
    C_ROW(BTagWriterAppendDummyBytes),
    C_ROW(BTagWriterSwitchBuffer),
    C_ROW(BTagWriterCreateSavepoint),
    C_ROW(BTagWriterRestoreSavepoint),
    C_ROW(BTagWriterGetAvailableBuffer),
    C_ROW(BTagWriteSingleTag),
    C_ROW(BTagWriteSingleTag2),
    C_ROW(BTagReaderInit),
    C_ROW(BTagReaderFileInit),
    C_ROW(BTagReaderPeekNext),
    C_ROW(BTagReaderMoveNext),
    C_ROW(BTagReaderSkipContent),
    C_ROW(BTagReaderGetTagId),
    C_ROW(BTagReaderGetTagLen),
    C_ROW(BTagReaderIsDataTag),
    C_ROW(BTagReaderGetComplexContent),
    C_ROW(BTagReaderGetContent),
    C_ROW(BTagReaderGetString),
    C_ROW(BTagReaderCreateSavepoint),
    C_ROW(BTagReaderRestoreSavepoint),
    C_ROW(BTagReaderGetFirstTag),
    C_ROW(BTagReaderGetNextTag),
    C_ROW(BTagSwapHeader),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpBinTagUtil, kNoFunctions, kFunctions);

RTS_RESULT CmpBinTagUtilExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpBinTagUtilHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    if (hook == CH_INIT_BASE)
        bintag::CreateStreamBuffer();
    else if (hook == CH_EXIT_BASE)
        bintag::DeleteStreamBuffer();
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpBinTagUtil__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpBinTagUtilExportFunctions, .hook = CmpBinTagUtilHook});
}
