// CmpBinTagUtil: the body of an online service, which is a service header followed by a tree of binary tags.
//
// A tag is its id, its length and its content; both numbers are written in 7-bit groups, lowest first. Writers and
// readers are records of the caller, used by one thread at a time. In memory they allocate and copy nothing.
#pragma once

#include "Components/SysFile/SysFile.h"
#include "quorvin/Component.h"

/// An ERR_ value of the runtime or one of those below.
using BTagResult = RTS_RESULT;

inline constexpr BTagResult ERR_BTAG_NUMBER_TOO_LARGE = 14;
inline constexpr BTagResult ERR_BTAG_PAST_PARENT = 1024;
inline constexpr BTagResult ERR_BTAG_OVERFLOW = 1025; ///< a writer keeps it until an earlier savepoint is restored
inline constexpr BTagResult ERR_BTAG_TOO_DEEP = 1026;
inline constexpr BTagResult ERR_BTAG_NO_TAG = 1027;
inline constexpr BTagResult ERR_BTAG_NOT_DATA_TAG = 1028;
inline constexpr BTagResult ERR_BTAG_INSIDE_DATA_TAG = 1029;
inline constexpr BTagResult ERR_BTAG_TAGS_OPEN = 1030;
inline constexpr BTagResult ERR_BTAG_ALIGNMENT = 1031;

/// Set in the id of a tag whose content is again a sequence of tags.
inline constexpr RTS_UI32 kBTagComplexBit = 0x80;
inline constexpr RTS_I32 kBTagStackSize = 100;

/// The parent that BTagReaderGetFirstTag reports for a tag at the top level.
inline constexpr RTS_UI32 kBTagNoParent = 0xFFFFFFFF;

/// In the byte order of the side that wrote it.
struct BTagServiceHeader
{
    RTS_UI16 headerTag;
    RTS_UI16 headerSize; ///< the header's bytes behind this field
    RTS_UI16 serviceGroup;
    RTS_UI16 serviceId;
    RTS_UI32 sessionId;
    RTS_UI32 contentSize;
    RTS_UI16 additionalData;
    RTS_UI16 reserved;
};
static_assert(sizeof(BTagServiceHeader) == 20);

/// Where a content begins: at `remainder` modulo `base`, counted from the first byte behind the service header.
struct BTagAlignment
{
    RTS_UI16 base;
    RTS_UI16 remainder;
};

inline constexpr BTagAlignment kBTagAlign40{4, 0};
inline constexpr BTagAlignment kBTagAlign42{4, 2};

enum class BTagMode : RTS_UI32
{
    None = 0,
    Memory = 1,
    File = 2,
    FileStream = 3,
};

/// Sees what a file-stream writer has just written to its file.
using BTagFlushCallback = void (*)(const RTS_UI8* buffer, RTS_UI32 size, void* user);

struct BTagOpenTag
{
    RTS_UI32 id;
    RTS_UI32 lengthOffset;
    RTS_UI32 length;
    RTS_UI8 width; ///< of the length field
    RTS_UI8 isDataTag;
};

struct BTagWriter
{
    RTS_UI8* buffer; ///< behind the header, once a service is started
    SysFileHandle file;
    RTS_UI32 capacity;
    RTS_UI32 position;
    BTagOpenTag tags[kBTagStackSize];
    RTS_I32 innermost; ///< -1 when no tag is open
    BTagMode mode;
    RTS_UI32 contentStart; ///< behind the header: in the file, or else counted from the buffer's start
    RTS_UI32 swap;
    RTS_UI32 overflow;
    BTagFlushCallback flush;
    void* flushUser;
};

struct BTagWriterSavepoint
{
    RTS_UI32 position;
    BTagOpenTag tags[kBTagStackSize];
    RTS_I32 innermost;
    RTS_UI32 overflow;
};

struct BTagReadTag
{
    RTS_UI32 id;
    RTS_UI32 length;
    RTS_UI32 contentOffset;
};

struct BTagReader
{
    RTS_UI8* data; ///< in file mode: where the next content goes
    RTS_UI32 size; ///< in file mode: the room left there
    SysFileHandle file;
    RTS_UI32 offset;
    BTagReadTag tags[kBTagStackSize];
    RTS_I32 current; ///< -1 at the top level
    BTagMode mode;
    RTS_UI32 fileStart; ///< the file position of offset 0
    RTS_UI32 end;       ///< the offset at which the tags end
};

struct BTagReaderSavepoint
{
    RTS_UI32 offset;
    BTagReadTag tags[kBTagStackSize];
    RTS_I32 current;
};

enum BTagReaderState : RTS_I32
{
    kBTagInsideData = -1,
    kBTagFollows = 0,
    kBTagEnds = 1, ///< the current tag's content is used up
    kBTagEndOfData = 2,
};

extern "C" QUORVIN_API RTS_RESULT CmpBinTagUtil__Entry(ComponentInitStruct* init);

/// The buffer lies on a 4-byte boundary and has room for a header. With `swap` the header is written swapped.
BTagResult BTagWriterInit(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size);
BTagResult BTagWriterInit2(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size, RTS_UI32 swap);

/// Write at the file's position. The caller closes the file, also the one opened by name, which is `writer->file`.
BTagResult BTagWriterFileInit(BTagWriter* writer, SysFileHandle file);
BTagResult BTagWriterFileInit2(BTagWriter* writer, const char* name);

/// Build each service in the one shared buffer, which grows as needed, and append it to the file when it is finished.
/// ERR_NO_MEMORY while another writer holds the buffer.
BTagResult BTagWriterFileStreamInit(BTagWriter* writer, SysFileHandle file);
BTagResult BTagWriterFileStreamInit2(BTagWriter* writer, SysFileHandle file, BTagFlushCallback flush, void* user);

/// The high half of `group` becomes the header's additional data.
BTagResult BTagWriterStartService(BTagWriter* writer, RTS_UI32 sessionId, RTS_UI16 headerTag, RTS_UI32 group,
                                  RTS_UI16 serviceId);

/// Stores the content size, whatever is still open or has overflowed. The outputs are optional, and unused in a file.
BTagResult BTagWriterFinishService(BTagWriter* writer, BTagServiceHeader** header, RTS_UI32* totalSize);

/// Gives the content and clears the writer. The outputs are optional.
BTagResult BTagWriterFinish(BTagWriter* writer, RTS_UI8** buffer, RTS_UI32* size);

/// The length field gets at least `minimumWidth` bytes (5 at most), and widens by itself when the content outgrows it.
BTagResult BTagWriterStartTag(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, RTS_UI32 minimumWidth);

/// The content has to end on a 4-byte boundary.
BTagResult BTagWriterEndTag(BTagWriter* writer, RTS_UI32 id);

BTagResult BTagWriterAppendBlob(BTagWriter* writer, const void* data, RTS_UI32 size);

/// Both include the terminator.
BTagResult BTagWriterAppendString(BTagWriter* writer, const char* text);
BTagResult BTagWriterAppendWString(BTagWriter* writer, const RTS_WCHAR* text);

/// Reserves bytes for the caller to fill. In a nested tag they never move; in one at the top level they do when that
/// tag's own length field widens. A stream writer moves everything when its buffer grows.
BTagResult BTagWriterAppendRaw(BTagWriter* writer, RTS_UI8** area, RTS_UI32 size);
BTagResult BTagWriterAppendFillBytes(BTagWriter* writer, RTS_UI8 fill, BTagAlignment alignment);
BTagResult BTagWriterAppendDummyBytes(BTagWriter* writer, RTS_UI8 fill, RTS_UI32 count);

/// Goes on in another buffer, which takes the content but not the header. `oldBuffer` is optional.
BTagResult BTagWriterSwitchBuffer(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size, RTS_UI8** oldBuffer);

BTagResult BTagWriterCreateSavepoint(BTagWriter* writer, BTagWriterSavepoint* savepoint);

/// Not in file mode.
BTagResult BTagWriterRestoreSavepoint(BTagWriter* writer, const BTagWriterSavepoint* savepoint);

/// The bytes that can still be appended, with the widening of the open tags taken into account.
RTS_UI32 BTagWriterGetAvailableBuffer(const BTagWriter* writer);

/// A whole data tag; with `fill`, zeros take it to the next 4-byte boundary.
BTagResult BTagWriteSingleTag(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, RTS_UI32 fill, const void* data,
                              RTS_UI32 size);

/// The same without fill; `size` becomes 0 once the data is written.
BTagResult BTagWriteSingleTag2(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, const void*& data,
                               RTS_UI32& size);

/// The data stays the caller's. Only BTagReaderGetString may write to it.
BTagResult BTagReaderInit(BTagReader* reader, const void* data, RTS_UI32 size);

/// Reads from the file's position to its end. Contents that are asked for are put into `buffer` one after another.
BTagResult BTagReaderFileInit(BTagReader* reader, RTS_UI8* buffer, RTS_UI32 size, SysFileHandle file);

BTagReaderState BTagReaderPeekNext(const BTagReader* reader);

/// Enters the tag that follows, or leaves the one that ends. A failure leaves the reader where it was.
BTagResult BTagReaderMoveNext(BTagReader* reader, BTagReaderState* state);
BTagResult BTagReaderSkipContent(BTagReader* reader);

BTagResult BTagReaderGetTagId(const BTagReader* reader, RTS_UI32* id);
BTagResult BTagReaderGetTagLen(const BTagReader* reader, RTS_UI32* length);
BTagResult BTagReaderIsDataTag(const BTagReader* reader, RTS_I32* isDataTag);

/// The first takes a tag of either kind, the second a data tag.
BTagResult BTagReaderGetComplexContent(BTagReader* reader, const RTS_UI8** content, RTS_UI32* size);
BTagResult BTagReaderGetContent(BTagReader* reader, const RTS_UI8** content, RTS_UI32* size);

/// The length includes the first zero. A text without one stays so, unless `terminate` overwrites its last byte.
BTagResult BTagReaderGetString(BTagReader* reader, const char** text, RTS_UI32* length, RTS_UI32 terminate);

BTagResult BTagReaderCreateSavepoint(const BTagReader* reader, BTagReaderSavepoint* savepoint);
BTagResult BTagReaderRestoreSavepoint(BTagReader* reader, const BTagReaderSavepoint* savepoint);

/// Walk the tags at the top level and in the complex tags there, and give each one's content. At the end the result is
/// ERR_NO_OBJECT, for an empty complex tag ERR_FAILED. Pass the same `parentId` each time.
const RTS_UI8* BTagReaderGetFirstTag(BTagReader* reader, RTS_UI32* parentId, RTS_UI32* id, RTS_UI32* size,
                                     BTagResult* result);
const RTS_UI8* BTagReaderGetNextTag(BTagReader* reader, RTS_UI32* parentId, RTS_UI32* id, RTS_UI32* size,
                                    BTagResult* result);

/// With `swap`, turns a header into the other byte order, whichever it is in.
BTagResult BTagSwapHeader(BTagServiceHeader* header, RTS_UI32 swap);
