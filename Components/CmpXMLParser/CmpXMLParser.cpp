#include "Components/CmpXMLParser/CmpXMLParser.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Components/CM/CMUtils.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/ProvidedEvent.h"
#include "Components/SysFile/SysFile.h"
#include "Components/SysMem/SysMem.h"
#include "support/Result.h"
#include "support/Scope.h"

static_assert(sizeof(XML_Char) == sizeof(RTS_WCHAR));

namespace
{

constexpr char kComponentName[] = "CmpXMLParser";
constexpr RTS_SIZE kMaxPieceLength = std::numeric_limits<RTS_I32>::max();

/// In the order of their ids, whose event numbers are also their parameter ids.
constinit ProvidedEvent g_events[] = {
    {kEventXMLStartElement, CMPID_CmpXMLParser},
    {kEventXMLCharacterData, CMPID_CmpXMLParser},
    {kEventXMLEndElement, CMPID_CmpXMLParser},
};

template <typename Param>
void Post(EventId event, Param param)
{
    g_events[event - kEventXMLStartElement].Post(EventGetEvent(event), /*version=*/1, &param);
}

void* Allocate(size_t size)
{
    return SysMemAllocData(kComponentName, size, nullptr);
}

void* Reallocate(void* data, size_t size)
{
    return data != nullptr ? SysMemReallocData(kComponentName, data, size, nullptr) : Allocate(size);
}

void Free(void* data)
{
    SysMemFreeData(kComponentName, data);
}

constexpr XML_Memory_Handling_Suite kRuntimeMemory = {Allocate, Reallocate, Free};

struct Parser
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> expat{nullptr, XML_ParserFree};
    XMLStartElementHandler startElement = nullptr;
    XMLEndElementHandler endElement = nullptr;
    XMLCharacterDataHandler characterData = nullptr;
    bool inCData = false;

    std::optional<SysFileGuard> file;
    RTS_SIZE fileSize = 0;
};

Parser* ToParser(XMLParserHandle handle)
{
    return IsValidHandle(handle) ? static_cast<Parser*>(handle) : nullptr;
}

const RTS_WCHAR* AsWide(const XML_Char* text)
{
    return reinterpret_cast<const RTS_WCHAR*>(text);
}

void XML_CallStartElementHandler(Parser& parser, const XML_Char* name, const XML_Char** attributes)
{
    const auto** wideAttributes = reinterpret_cast<const RTS_WCHAR**>(attributes);
    if (parser.startElement != nullptr)
        parser.startElement(nullptr, AsWide(name), wideAttributes);
    else
        Post(kEventXMLStartElement,
             XMLStartElementParam{&parser, sizeof(RTS_WCHAR), nullptr, AsWide(name), wideAttributes});
}

void XML_CallEndElementHandler(Parser& parser, const XML_Char* name)
{
    if (parser.endElement != nullptr)
        parser.endElement(nullptr, AsWide(name));
    else
        Post(kEventXMLEndElement, XMLEndElementParam{&parser, sizeof(RTS_WCHAR), nullptr, AsWide(name)});
}

void XML_CallCharacterDataHandler(Parser& parser, const char* marker, std::u16string_view text)
{
    void* argument = const_cast<char*>(marker);
    const auto length = static_cast<RTS_I32>(text.size());
    if (parser.characterData != nullptr)
        parser.characterData(argument, text.data(), length);
    else
        Post(kEventXMLCharacterData, XMLCharacterDataParam{&parser, sizeof(RTS_WCHAR), argument, text.data(), length});
}

/// Expat begins a new run of text behind every piece of markup, and reports each line break alone, as LF.
void OnText(Parser& parser, const XML_Char* characters, int length)
{
    std::u16string_view text(AsWide(characters), static_cast<size_t>(length));
    text.remove_prefix(std::min(text.find_first_not_of(u'\t'), text.size()));
    if (parser.inCData && text == u"\n")
    {
        XML_CallCharacterDataHandler(parser, kXMLMarkerCDataNewLine, u"\r");
        XML_CallCharacterDataHandler(parser, kXMLMarkerCDataNewLine, u"\n");
    }
    else if (!text.empty())
    {
        XML_CallCharacterDataHandler(parser, parser.inCData ? kXMLMarkerCData : nullptr, text);
    }
}

void OnCDataStart(Parser& parser)
{
    parser.inCData = true;
}

void OnCDataEnd(Parser& parser)
{
    parser.inCData = false;
    XML_CallCharacterDataHandler(parser, kXMLMarkerCDataEnd, u"");
}

/// What expat calls. An exception must not pass through it, and fails the parse instead.
template <auto Handler, typename... Args>
void XMLCALL Dispatch(void* userData, Args... args)
{
    Parser& parser = *static_cast<Parser*>(userData);
    if (!NoThrow([&] { Handler(parser, args...); }))
        XML_StopParser(parser.expat.get(), /*resumable=*/XML_FALSE);
}

std::unique_ptr<Parser> MakeParser(const RTS_WCHAR* encoding)
{
    std::unique_ptr<Parser> parser = NoThrow(nullptr, [] { return std::make_unique<Parser>(); });
    XML_Parser expat =
        parser ? XML_ParserCreate_MM(reinterpret_cast<const XML_Char*>(encoding), &kRuntimeMemory, nullptr) : nullptr;
    if (expat == nullptr)
        return nullptr;

    parser->expat.reset(expat);
    XML_SetUserData(expat, parser.get());
    XML_SetElementHandler(expat, Dispatch<XML_CallStartElementHandler>, Dispatch<XML_CallEndElementHandler>);
    XML_SetCharacterDataHandler(expat, Dispatch<OnText>);
    XML_SetCdataSectionHandler(expat, Dispatch<OnCDataStart>, Dispatch<OnCDataEnd>);
    return parser;
}

} // namespace

XMLParserHandle CreateXMLParser(const RTS_WCHAR* encoding)
{
    return MakeParser(encoding).release();
}

XMLParserHandle CreateXMLParser2(const char* fileName, const RTS_WCHAR* encoding, RTS_RESULT* result)
{
    std::unique_ptr<Parser> parser = MakeParser(CMUtlcwstrlen(encoding) > 0 ? encoding : nullptr);
    if (!parser)
        return NoHandle(result, ERR_FAILED);

    RTS_RESULT found = ERR_OK;
    parser->fileSize = SysFileGetSize(fileName, &found);
    if (found != ERR_OK || parser->fileSize == 0)
        return NoHandle(result, ERR_NO_OBJECT);
    parser->file.emplace(SysFileOpen(fileName, AM_READ, &found));
    return found == ERR_OK ? WithResult(parser.release(), result) : NoHandle(result, ERR_NO_OBJECT);
}

RTS_RESULT FreeXMLParser(XMLParserHandle handle)
{
    const std::unique_ptr<Parser> parser(ToParser(handle));
    return parser ? ERR_OK : ERR_PARAMETER;
}

RTS_RESULT SetXMLElementHandler(XMLParserHandle handle, XMLStartElementHandler start, XMLEndElementHandler end)
{
    Parser* parser = ToParser(handle);
    if (parser == nullptr)
        return ERR_PARAMETER;
    parser->startElement = start;
    parser->endElement = end;
    return ERR_OK;
}

RTS_RESULT SetXMLCharacterDataHandler(XMLParserHandle handle, XMLCharacterDataHandler handler)
{
    Parser* parser = ToParser(handle);
    if (parser == nullptr)
        return ERR_PARAMETER;
    parser->characterData = handler;
    return ERR_OK;
}

RTS_RESULT ParseXML(XMLParserHandle handle, const char* data, RTS_SIZE length, RTS_I32 isFinal)
{
    const Parser* parser = ToParser(handle);
    if (parser == nullptr || length > kMaxPieceLength)
        return ERR_PARAMETER;
    return XML_Parse(parser->expat.get(), data, static_cast<int>(length), isFinal) == XML_STATUS_OK ? ERR_OK
                                                                                                    : ERR_FAILED;
}

RTS_RESULT ParseXML2(XMLParserHandle handle, RTS_I32 isFinal)
{
    const Parser* parser = ToParser(handle);
    if (parser == nullptr || !parser->file || parser->fileSize > kMaxPieceLength)
        return ERR_PARAMETER;

    SysFileHandle file = parser->file->Get();
    const ScopeExit rewind([&] { SysFileSetPos(file, 0); });
    return NoThrow(ERR_FAILED, [&] {
        std::string text(parser->fileSize, '\0');
        if (SysFileRead(file, text.data(), text.size(), nullptr) != text.size())
            return ERR_FAILED;
        return ParseXML(handle, text.data(), text.size(), isFinal);
    });
}

namespace
{

/// An IEC program passes a text by value, and may fill it to its last byte.
using IecText = std::array<char, 81>;

XMLParserHandle CreateIecParser(IecText fileName, IecText encoding, RTS_RESULT* result)
{
    fileName.back() = encoding.back() = '\0';
    std::array<RTS_WCHAR, 128> wideEncoding{};
    CMUtlStrToCW(encoding.data(), wideEncoding.data(), wideEncoding.size());
    return CreateXMLParser2(fileName.data(), wideEncoding.data(), result);
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&CreateIecParser>("createxmlparser2", kVersion3550, 0x5A1C5801),
    IecRow<&FreeXMLParser>("freexmlparser", kVersion3550, 0x5A1C5802),
    IecRow<&ParseXML2>("parsexml2", kVersion3550, 0x5A1C5803),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(CreateXMLParser),
    C_ROW(CreateXMLParser2),
    C_ROW(FreeXMLParser),
    C_ROW(SetXMLElementHandler),
    C_ROW(SetXMLCharacterDataHandler),
    C_ROW(ParseXML),
    C_ROW(ParseXML2),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpXMLParser, kIecFunctions, kFunctions);

RTS_RESULT CmpXMLParserExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpXMLParserHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    if (hook == CH_INIT_EVENTS)
        std::ranges::for_each(g_events, &ProvidedEvent::Create);
    else if (hook == CH_EXIT_EVENTS)
        std::ranges::for_each(g_events, &ProvidedEvent::Delete);
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpXMLParser__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpXMLParserExportFunctions, .hook = CmpXMLParserHookFunction});
}
