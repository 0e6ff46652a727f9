/*
 * Feeds documents to the XML parser and compares the handler calls, which OnStart, OnEnd and
 * OnText write into the global g_trace as one string. Parse cuts a document into pieces, collects
 * the trace and empties it for the next run. The remaining tests drive a parser directly, to cover
 * events, attached files and bad arguments. The Runtime in the fixture gives each test a running
 * system.
 */
#include <gtest/gtest.h>

#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpXMLParser/CmpXMLParser.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

namespace
{

using namespace quorvin::test;

/// The handler calls, with characters beyond ASCII as their numbers.
std::string g_trace;

void Append(std::u16string_view text)
{
    for (const char16_t character : text)
        g_trace += character < 0x80 ? std::string(1, static_cast<char>(character)) : "#" + std::to_string(character);
}

// The attributes are a flat array of name and value in turn, ended by a null name, hence the step
// of two.
void OnStart(void*, const RTS_WCHAR* name, const RTS_WCHAR** attributes)
{
    Append(u"<" + std::u16string(name));
    for (; *attributes != nullptr; attributes += 2)
        Append(u" " + std::u16string(attributes[0]) + u"=" + attributes[1]);
    g_trace += ">";
}

void OnEnd(void*, const RTS_WCHAR* name)
{
    Append(u"</" + std::u16string(name) + u">");
}

// The text comes with a length, so it is not read up to a terminator. A marker is put in front of
// it, as in "[CDATA:one]".
void OnText(void* marker, const RTS_WCHAR* text, RTS_I32 length)
{
    g_trace += marker != nullptr ? std::string("[") + static_cast<const char*>(marker) + ":" : "[";
    Append({text, static_cast<size_t>(length)});
    g_trace += "]";
}

// Puts a byte order mark in front, which goes through the same byte swap as the text and so tells
// the parser the order.
std::string Utf16(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes;
    for (const char16_t character : u"\xFEFF" + std::u16string(text))
        bytes +=
            {static_cast<char>(character >> (bigEndian ? 8 : 0)), static_cast<char>(character >> (bigEndian ? 0 : 8))};
    return bytes;
}

class XMLParser : public testing::Test
{
protected:
    void SetUp() override { g_trace.clear(); }

    // The last piece is passed with the final flag set, since the document is empty once that
    // piece is removed. An empty document never reaches ParseXML.
    static std::string Parse(std::string_view document, size_t pieceSize, XMLCharacterDataHandler onText = nullptr)
    {
        XMLParserHandle parser = CreateXMLParser(nullptr);
        SetXMLElementHandler(parser, OnStart, OnEnd);
        SetXMLCharacterDataHandler(parser, onText);
        RTS_RESULT result = ERR_OK;
        while (!document.empty() && result == ERR_OK)
        {
            const std::string_view piece = document.substr(0, pieceSize);
            document.remove_prefix(piece.size());
            result = ParseXML(parser, piece.data(), piece.size(), document.empty());
        }
        EXPECT_EQ(FreeXMLParser(parser), ERR_OK);
        return std::exchange(g_trace, "") + (result == ERR_OK ? "" : " failed");
    }

private:
    Runtime m_runtime;
};

TEST_F(XMLParser, GivesTheSameElementsForEveryEncodingAndPieceSize)
{
// A macro, because the same literal is needed both narrow and, joined to u"", as UTF-16. U+1F600
// shows up as its surrogate pair 55357 and 56832, and the small pieces split characters in the
// middle of their bytes.
#define DOCUMENT "<Gr\u00F6\u00DFe a='\u20AC&lt;' b='\U0001F600'>\r\n\t<!-- c -->\t<N/>text</Gr\u00F6\u00DFe>"
    for (const std::string& document : {std::string(DOCUMENT), Utf16(u"" DOCUMENT), Utf16(u"" DOCUMENT, true)})
    {
        for (const size_t pieceSize : {1, 2, 3, 7, 1000})
            EXPECT_EQ(Parse(document, pieceSize), "<Gr#246#223e a=#8364< b=#55357#56832><N></N></Gr#246#223e>");
    }
}

TEST_F(XMLParser, DropsLeadingTabsAndMarksCData)
{
    // Tabs at the start of a run of text are dropped and later ones kept, so a run of tabs alone
    // causes no call. Outside CDATA \r\n arrives as one \n; inside, \r and \n are reported one by
    // one.
    const std::pair<std::string, std::string> cases[] = {
        {"\r\n\t\t\tone\ttwo\t", "[\n][one\ttwo\t]"},
        {"\t\t<b/>\t<!-- -->\t", "<b></b>"},
        {"&amp;\tx", "[&][x]"},
        {"<![CDATA[\tone\r\n<two>]]>\tx", "[CDATA:one][CDATANEWLINE:\r][CDATANEWLINE:\n][CDATA:<two>][CDATAEND:][x]"},
    };
    for (const auto& [content, calls] : cases)
    {
        const std::string document = "<a>" + content + "</a>";
        EXPECT_EQ(Parse(document, 1000, OnText), "<a>" + calls + "</a>");
        EXPECT_EQ(Parse(Utf16(std::u16string(document.begin(), document.end())), 1000, OnText), "<a>" + calls + "</a>");
    }
}

TEST_F(XMLParser, FailsOnMalformedInputAndOnAHandlerThatThrows)
{
    EXPECT_EQ(Parse("<a><b></a>", 1000), "<a><b> failed");
    // The exception must not leave ParseXML. It ends the parse at the x, so <b/> is never
    // reported.
    EXPECT_EQ(Parse("<a>", 1000), "<a> failed");
    EXPECT_EQ(Parse("<a>x<b/></a>", 1000, [](void*, const RTS_WCHAR*, RTS_I32) { throw std::bad_alloc(); }),
              "<a> failed");
}

TEST_F(XMLParser, PostsEventsInPlaceOfMissingHandlers)
{
    const auto onEvent = [](EventParam* param) {
        g_trace += std::to_string(param->parameterId);
        // The cast comes before the check of the event id, but the pointer is read only when the
        // id matches.
        if (const auto* start = static_cast<XMLStartElementParam*>(param->parameter); param->eventId == 0x10001)
            OnStart(start->argument, start->name, start->attributes);
        if (const auto* data = static_cast<XMLCharacterDataParam*>(param->parameter); param->eventId == 0x10002)
            OnText(data->argument, data->text, data->length);
        if (const auto* end = static_cast<XMLEndElementParam*>(param->parameter); param->eventId == 0x10003)
            OnEnd(end->argument, end->name);
    };
    EventRegisterCallbackFunction(EventOpen(0x1FFFF, CMPID_CmpXMLParser, nullptr), onEvent, 0);
    XMLParserHandle parser = CreateXMLParser(u"ISO-8859-1");
    // The document has 14 bytes, and byte E4 is character 228 in ISO-8859-1. The digits 1, 2 and 3
    // in the trace are the parameter ids.
    EXPECT_EQ(ParseXML(parser, "<a b='c'>\xE4</a>", 14, 1), ERR_OK);
    EXPECT_EQ(g_trace, "1<a b=c>2[#228]3</a>");
    FreeXMLParser(parser);
}

TEST_F(XMLParser, ReadsAnAttachedFileFromItsStartEachTime)
{
    WriteFile("part.xml", "<a>");
    RTS_RESULT result = ERR_FAILED;
    // The function found by name takes its arguments as one record, so the order and sizes of
    // these fields must match what it expects; it stores the new handle in the last one.
    struct
    {
        char fileName[81];
        char encoding[81];
        RTS_RESULT* result;
        XMLParserHandle parser;
    } record{"part.xml", "", &result};
    Resolve<XMLParserHandle(void*)>("createxmlparser2")(&record);
    ASSERT_EQ(result, ERR_OK);

    SetXMLElementHandler(record.parser, OnStart, OnEnd);
    // The final flag is 0, so the unclosed <a> is no error, and the second call reports it again
    // from the start of the file.
    EXPECT_EQ(ParseXML2(record.parser, 0), ERR_OK);
    EXPECT_EQ(ParseXML2(record.parser, 0), ERR_OK);
    EXPECT_EQ(g_trace, "<a><a>");

    WriteFile("part.xml", "x");
    EXPECT_EQ(ParseXML2(record.parser, 0), ERR_FAILED) << "the file has shrunk";
    FreeXMLParser(record.parser);
}

TEST_F(XMLParser, RefusesBadArguments)
{
    WriteFile("empty.xml", "");
    for (const char* name : {"empty.xml", "missing.xml", static_cast<const char*>(nullptr)})
    {
        RTS_RESULT result = ERR_OK;
        EXPECT_EQ(CreateXMLParser2(name, nullptr, &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, ERR_NO_OBJECT);
    }
    for (XMLParserHandle none : {XMLParserHandle{}, RTS_INVALID_HANDLE})
    {
        for (const RTS_RESULT result :
             {FreeXMLParser(none), SetXMLElementHandler(none, OnStart, OnEnd), SetXMLCharacterDataHandler(none, OnText),
              ParseXML(none, "", 0, 1), ParseXML2(none, 1)})
            EXPECT_EQ(result, ERR_PARAMETER);
    }
    XMLParserHandle parser = CreateXMLParser(nullptr);
    // 0x80000000 is one more than a signed 32-bit length can hold, so it has to be refused before
    // the empty text is read.
    EXPECT_EQ(ParseXML(parser, "", 0x80000000, 1), ERR_PARAMETER);
    // This parser was created without a file, so there is nothing for ParseXML2 to read.
    EXPECT_EQ(ParseXML2(parser, 1), ERR_PARAMETER);
    FreeXMLParser(parser);
}

} // namespace
