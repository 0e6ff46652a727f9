// CmpXMLParser: a streaming XML parser whose handlers receive 16-bit text whatever the input's encoding. Character data
// never begins with a TAB. One parser serves one thread at a time.
#pragma once

#include "quorvin/Component.h"

using XMLParserHandle = RTS_HANDLE;

// The first argument of a handler is null, except for the markers below.
/// `attributes` holds names and values in turn and ends with null.
using XMLStartElementHandler = void (*)(void* argument, const RTS_WCHAR* name, const RTS_WCHAR** attributes);
using XMLEndElementHandler = void (*)(void* argument, const RTS_WCHAR* name);

/// `text` is not terminated.
using XMLCharacterDataHandler = void (*)(void* argument, const RTS_WCHAR* text, RTS_I32 length);

// Texts that the first argument of the character-data handler points to within a CDATA section.
inline constexpr char kXMLMarkerCData[] = "CDATA";
inline constexpr char kXMLMarkerCDataNewLine[] = "CDATANEWLINE"; ///< twice for a line break: CR, then LF
inline constexpr char kXMLMarkerCDataEnd[] = "CDATAEND";

// Events that are posted in place of a handler that is not set, and their parameters.
inline constexpr RTS_UI32 kEventXMLStartElement = 0x10001;
inline constexpr RTS_UI32 kEventXMLCharacterData = 0x10002;
inline constexpr RTS_UI32 kEventXMLEndElement = 0x10003;

struct XMLStartElementParam
{
    XMLParserHandle parser;
    RTS_UI32 characterSize;
    void* argument;
    const RTS_WCHAR* name;
    const RTS_WCHAR** attributes;
};

struct XMLCharacterDataParam
{
    XMLParserHandle parser;
    RTS_UI32 characterSize;
    void* argument;
    const RTS_WCHAR* text;
    RTS_I32 length;
};

struct XMLEndElementParam
{
    XMLParserHandle parser;
    RTS_UI32 characterSize;
    void* argument;
    const RTS_WCHAR* name;
};

extern "C" QUORVIN_API RTS_RESULT CmpXMLParser__Entry(ComponentInitStruct* init);

/// With a null encoding the document names its own. Null when memory runs out.
XMLParserHandle CreateXMLParser(const RTS_WCHAR* encoding);

/// A parser with a file attached for ParseXML2; ERR_NO_OBJECT when the file is missing or empty.
XMLParserHandle CreateXMLParser2(const char* fileName, const RTS_WCHAR* encoding, RTS_RESULT* result);
RTS_RESULT FreeXMLParser(XMLParserHandle parser);

RTS_RESULT SetXMLElementHandler(XMLParserHandle parser, XMLStartElementHandler start, XMLEndElementHandler end);
RTS_RESULT SetXMLCharacterDataHandler(XMLParserHandle parser, XMLCharacterDataHandler handler);

/// Parses the next piece of the document; ERR_FAILED when it is malformed or a handler threw.
RTS_RESULT ParseXML(XMLParserHandle parser, const char* data, RTS_SIZE length, RTS_I32 isFinal);

/// ParseXML over the whole attached file.
RTS_RESULT ParseXML2(XMLParserHandle parser, RTS_I32 isFinal);
