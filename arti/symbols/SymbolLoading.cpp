/*
 * Makes a sorted symbol table from a file on the host or on the PLC. An online load first asks the
 * PLC for its project, since the name of the local copy may depend on it and the copy's project id
 * is compared with it. Only when no local file fits is the symbol file uploaded part by part,
 * parsed, and then kept as the new copy. Offline loads share the file lookup and the parser but
 * skip the PLC and the id check. Failures on the PLC's side and parse errors are stored through
 * the SymCall.
 */
#include "arti/symbols/SymbolLoading.h"

#include <algorithm>
#include <array>

#include "arti/symbols/SdbFiles.h"
#include "arti/symbols/SdbReader.h"
#include "support/Scope.h"
#include "support/Text.h"

namespace quorvin::arti
{
namespace
{

using Image = std::vector<std::byte>;

constexpr size_t kProjectNameSize = 256;
constexpr char kUnnamedProject[] = "Default.pro";

/// PLCs of this hardware type have another symbol file before that version.
constexpr RTS_UI16 kDefaultSdbHwType = 1;
constexpr RTS_UI16 kFirstDownloadSdbVersion = 1200;

// Only a first reservation of 131072 bytes for when the real size is not known; the image still
// grows beyond it if more data comes.
constexpr RTS_UI32 kUnknownFileSize = 0x20000;
// 64 MiB, applied to the size the PLC announces and again to the bytes that really arrive, because
// the two need not agree.
constexpr size_t kMaxFileSize = size_t{64} << 20;

/// Ends a transfer from a PLC that announces more for ever and sends nothing.
constexpr int kMaxEmptyParts = 100;

/// Where the symbols of a project are on the host.
struct LocalFiles
{
    std::optional<std::string> copy;     ///< under the symbol file path; read and written
    std::optional<std::string> original; ///< the caller's own; only read

    /// `reportedProject` is the PLC's word, and counts only when the caller gives no name.
    LocalFiles(SymbolTableMan& manager, const SymbolFileNames& names, const char* reportedProject = nullptr)
    {
        if (names.localFile != nullptr)
            original = SdbFileName(names.localFile);
        // Without a symbol file path there is no copy to read or to write, and only the caller's
        // own file is left.
        const std::optional<std::string> directory = manager.SymbolFilePath();
        if (!directory)
            return;
        // The first name given wins: local file, then project, then the PLC's report. If none is
        // given, as an offline load may do, copy stays empty.
        if (names.localFile != nullptr)
            copy = SdbFileNameIn(*directory, names.localFile);
        else if (names.project != nullptr)
            copy = SdbFileName(*directory + names.project);
        else if (reportedProject != nullptr)
            copy = SdbFileNameForReported(*directory, *reportedProject != '\0' ? reportedProject : kUnnamedProject);
    }

    std::optional<Image> Read() const
    {
        // The caller's file is read only when the copy cannot be. A copy that can be read but
        // turns out stale or damaged later does not lead back here.
        std::optional<Image> image = copy ? ReadSdbFile(*copy) : std::nullopt;
        if (!image && original)
            image = ReadSdbFile(*original);
        return image;
    }
};

std::optional<SymbolTable> ParseAndSort(const SymCall& call, ByteView image)
{
    std::optional<SymbolTable> table = ParseBinarySymFile(image, {.logger = call.Manager().Logger()});
    // The parser leaves the symbols in file order, so they are sorted before anyone gets an index
    // or a pointer into the table.
    if (table)
        table->Sort();
    return table;
}

/// Reads one file from the PLC.
class SymbolFileUpload
{
public:
    // The call must have a record, because the flags come from it. They are synchronous, so each
    // request can be followed directly by the fetching of its result.
    SymbolFileUpload(const SymCall& call, RTS_UI32 timeout, const char* name)
        : m_call(call), m_channel(call.Channel()), m_flags(call.Record()->WithByteOrder(ARTI_SYNCHRONOUS)),
          m_timeout(timeout), m_name(name)
    {
    }
    // The object owns the ARTI buffer, and a copy would delete it a second time.
    SymbolFileUpload(const SymbolFileUpload&) = delete;
    SymbolFileUpload& operator=(const SymbolFileUpload&) = delete;
    ~SymbolFileUpload() { ARTIDeleteBuffer(&m_part); }

    // Works once per object, because the finished image is moved out of it.
    std::optional<Image> Run()
    {
        RTS_UI32 size = 0;
        if (!Step(GetSymbolFileSize(size), "GetSymbolFileSize"))
            return std::nullopt;
        // Reserving up front lets a lack of memory show before the transfer starts.
        if (size > kMaxFileSize || !NoThrow([&] { m_image.reserve(size); }))
            return OutOfMemory("I");

        m_capacity = ARTIGetCommBufferSize(m_channel);
        if (!Step(m_capacity, "ARTIGetCommBufferSize") || !Step(ARTIGetBuffer(&m_part, m_capacity), "ARTIGetBuffer"))
            return std::nullopt;
        return ReadParts();
    }

private:
    ARTIResult GetSymbolFileSize(RTS_UI32& size) const
    {
        // A request that was not sent has no answer to fetch, so its error is returned at once.
        if (const ARTIResult sent = ARTIGetRTFileInfo(m_channel, m_flags, m_timeout, m_name); sent < ARTI_OK)
            return sent;
        const ARTIResult result = ARTIResultGetRTFileInfo(m_channel, &size);
        if (result != ARTI_ERR_FILE_NOT_FOUND)
            return result;

        // A PLC without file information answers so for files that it has, too.
        size = kUnknownFileSize;
        return ARTI_OK;
    }

    std::optional<Image> ReadParts()
    {
        int emptyParts = 0;
        // The file name goes only with the first request; null in the later ones asks for the next
        // part of the same file.
        for (const char* name = m_name;; name = nullptr)
        {
            if (!Step(ARTIReadRTFile(m_channel, m_flags, m_timeout, name), "ARTIReadRTFile"))
                return std::nullopt;
            RTS_UI32 length = 0;
            // A negative result is an error, 0 marks the last part and a positive one says that
            // more follows. The last part may carry data as well, so it is appended before the
            // loop ends.
            const RTS_I32 more = ARTIResultReadRTFileExt(m_channel, &m_part, &length, m_capacity, 1);
            if (!Step(more, "ARTIResultReadRTFileExt"))
                return std::nullopt;
            // The capacity only grows: with 1000 bytes, a part of 1500 raises it to 1500, and a
            // later part of 200 leaves it there.
            m_capacity = std::max(m_capacity, static_cast<RTS_I32>(length));

            // Empty parts are counted over the whole transfer and not just in a row; 100 are
            // accepted and the 101st ends it.
            if (!Append(AsBytes(m_part, length)) || (length == 0 && ++emptyParts > kMaxEmptyParts))
                return OutOfMemory(more > 0 ? "II" : "III");
            if (more == 0)
                return std::move(m_image);
        }
    }

    // The limit is tested before anything is copied; an image of exactly kMaxFileSize still
    // passes.
    bool Append(ByteView part)
    {
        return m_image.size() + part.size() <= kMaxFileSize &&
               NoThrow([&] { m_image.insert(m_image.end(), part.begin(), part.end()); });
    }

    // Check stores the error, and the log entry is written even if the channel's own tracing is
    // off.
    bool Step(RTS_I32 result, const char* function) const
    {
        if (m_call.Check(result))
            return true;
        m_call.Log(LOG_ERROR, "ARTISymbol: <-SymbolTableMan::FillSymbolList(lResult=0, ...), error %ld in %s()", result,
                   function);
        return false;
    }

    // Serves the size limit and the empty parts too, so ARTI_ERR_MEMORYFATAL here need not mean
    // that an allocation failed.
    std::nullopt_t OutOfMemory(const char* stage) const
    {
        m_call.Log(LOG_ERROR, "ARTISymbol: <-SymbolTableMan::FillSymbolList(lResult=0, ...), ARTI_ERR_MEMORYFATAL %s",
                   stage);
        return m_call.Fail(ARTI_ERR_MEMORYFATAL, std::nullopt);
    }

    // Only a reference, like m_name below: both must outlive the upload, which therefore runs
    // within one expression.
    const SymCall& m_call;
    ARTIChannel m_channel;
    ARTICallFlags m_flags;
    RTS_UI32 m_timeout;
    const char* m_name;
    void* m_part = nullptr;
    RTS_I32 m_capacity = 0;
    Image m_image;
};

const char* PlcFileName(ARTIChannel channel, const char* given)
{
    if (!TextOrEmpty(given).empty())
        return given;
    RTS_UI16 type = 0;
    RTS_UI16 version = 0;
    ARTIGetHWDesc(channel, &type, &version);
    // Type 1 with version 1199 gives DEFAULT.SDB and with version 1200 DOWNLOAD.SDB, as does any
    // other type. If ARTI fills in nothing, both values stay 0 and the choice is DOWNLOAD.SDB.
    return type == kDefaultSdbHwType && version < kFirstDownloadSdbVersion ? "DEFAULT.SDB" : "DOWNLOAD.SDB";
}

void KeepCopy(const SymCall& call, const std::string& name, ByteView image)
{
    // A failed write is only logged, because the table itself is already complete and the load
    // still succeeds.
    if (const SdbWriteResult result = WriteSdbFile(name, image); result != SdbWriteResult::Written)
    {
        call.Log(LOG_ERROR,
                 "ARTISymbol: <-SymbolTableMan::FillSymbolList(), New local SDB-File could not be written %s",
                 result == SdbWriteResult::CutShort ? "I" : "II");
    }
}

/// A copy that is missing, damaged or stale is no error.
std::optional<SymbolTable> LoadCurrentCopy(const SymCall& call, const LocalFiles& files, RTS_UI32 projectId)
{
    const std::optional<Image> image = files.Read();
    std::optional<SymbolTable> table = image ? ParseAndSort(call, *image) : std::nullopt;
    // The project id alone decides whether the copy is current; dropping the table makes the
    // caller turn to the PLC.
    if (table && table->ProjectId() != projectId)
        table.reset();
    return table;
}

std::optional<SymbolTable> LoadFromPlc(const SymCall& call, RTS_UI32 timeout, const char* plcFile,
                                       const LocalFiles& files)
{
    const std::optional<Image> image = SymbolFileUpload(call, timeout, PlcFileName(call.Channel(), plcFile)).Run();
    if (!image)
        return std::nullopt;
    std::optional<SymbolTable> table = ParseAndSort(call, *image);
    if (!table)
    {
        call.Log(LOG_ERROR, "ARTISymbol: <-SymbolTableMan::FillSymbolList(lResult=0, ...), SYMARTI_PARSE_ERROR");
        return call.Fail(SYMARTI_PARSE_ERROR, std::nullopt);
    }
    // Written only after the image could be parsed, so a damaged upload never replaces a copy.
    if (files.copy)
        KeepCopy(call, *files.copy, *image);
    return table;
}

} // namespace

std::optional<SymbolTable> LoadLocalSymbols(const SymCall& call, const SymbolFileNames& names)
{
    const std::optional<Image> image = LocalFiles(call.Manager(), names).Read();
    if (!image)
        return std::nullopt;
    std::optional<SymbolTable> table = ParseAndSort(call, *image);
    if (!table)
        call.Fail(SYMARTI_PARSE_ERROR);
    return table;
}

std::optional<SymbolTable> FillSymbolList(const SymCall& call, RTS_UI32 timeout, const SymbolFileNames& names)
{
    RTS_UI32 projectId = 0;
    // Filled with zeros, so it is a terminated string even if no name is written to it.
    std::array<char, kProjectNameSize> reportedProject{};
    // Without the PLC's identity no copy can be judged, so the load ends here even if a local file
    // exists.
    if (!call.Check(call.Record()->ReadIdentity(timeout, projectId, reportedProject)))
        return std::nullopt;

    const LocalFiles files(call.Manager(), names, reportedProject.data());
    std::optional<SymbolTable> table = LoadCurrentCopy(call, files, projectId);
    if (!table)
        table = LoadFromPlc(call, timeout, names.plcFile, files);
    // Symbols without types still count as loaded; only the type functions will then fail with
    // SYMARTI_NO_TYPES.
    if (table && table->Types() == nullptr)
    {
        call.Log(LOG_ERROR, "ARTISymbol: <-SymARTILoadSymbols(bResult=1), %ld ProjectId, %ld symbols, TypeList=NULL",
                 table->ProjectId(), table->Count());
    }
    return table;
}

} // namespace quorvin::arti
