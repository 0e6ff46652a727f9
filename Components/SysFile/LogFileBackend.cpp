#include "Components/SysFile/LogFileBackend.h"

#include "Components/SysFile/ChecksumCache.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/LogFileFormat.h"
#include "Components/SysFile/PathMap.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Sync.h"
#include "support/Text.h"

namespace sysfile
{
namespace
{

constinit Mutex g_rotationMutex;
RTS_I32 g_rotationIndex = 0; ///< shared by all loggers

std::string LogFileName(const LoggerOptions& logger)
{
    std::string name(TextOrEmpty(logger.path));
    if (!name.empty() && !EndsWithSeparator(name))
        name += '/';
    name += logger.name;
    return ExtensionOf(name).empty() ? name + ".log" : name;
}

/// The first free number, or else the one whose turn it is; that old file is deleted.
std::string ClaimNumberedName(const std::string& base, const std::string& extension, RTS_I32 maxFiles)
{
    const auto nameOf = [&](RTS_I32 index) { return Format("%s_%d%s", base.c_str(), index, extension.c_str()); };

    RTS_I32 firstFree = 0;
    while (firstFree < maxFiles && Exists(nameOf(firstFree)))
        ++firstFree;

    const std::lock_guard lock(g_rotationMutex);
    if (firstFree < maxFiles)
        g_rotationIndex = firstFree;
    std::string name = nameOf(g_rotationIndex);
    g_rotationIndex = maxFiles > 1 ? (g_rotationIndex + 1) % (maxFiles - 1) : 0;
    SysFileDelete_(name.c_str());
    return name;
}

std::string DateSuffix()
{
    SysTimeDate now{};
    SysTimeRtcConvertUtcToDate(SysTimeRtcGet(nullptr), &now);
    return Format("_%04u-%02u-%02u_%02u.%02u.%02u", now.year, now.month, now.day, now.hour, now.minute, now.second);
}

/// One logger's file for the length of a call. It works on the caller's handle, which it may replace.
class LogFile
{
public:
    LogFile(SysFileHandle& file, const LoggerOptions& logger) : m_file(file), m_logger(logger) {}

    bool IsOpen() const { return IsValidHandle(m_file); }

    void Open()
    {
        const MappedName mapped = MapName(LogFileName(m_logger));
        if (mapped.result != ERR_OK)
            return;

        ForgetChecksum(mapped.name);
        const bool existed = OpenAtEnd(mapped.name);
        if (!existed || !RotateIfFull())
            Append(LogFileHeader(m_logger));
    }

    /// True when a new file has been started.
    bool RotateIfFull()
    {
        if (!IsFull())
            return false;

        // The logger's name may map to another place by now: the file was opened before the paths were configured.
        const std::string name = SysFileGetName(m_file, nullptr);
        const std::string target = RotatedName(name);
        SysFileClose(std::exchange(m_file, RTS_INVALID_HANDLE));
        SysFileRename_(name.c_str(), target.c_str());
        ForgetChecksum(target);

        const bool isNew = !OpenAtEnd(name) && IsOpen();
        if (isNew)
            Append(LogFileHeader(m_logger));
        return isNew;
    }

    /// All or nothing, since what fails is offered again.
    bool Append(std::string_view text)
    {
        const RTS_SIZE written = SysFileWrite(m_file, text.data(), text.size(), nullptr);
        RTS_SIZE end = 0;
        if (written > 0 && written < text.size() && SysFileGetPos(m_file, &end) == ERR_OK)
        {
            SysFileSetPos(m_file, end - written);
            SysFileTruncate(m_file, end - written);
        }
        return written == text.size();
    }

private:
    /// False when there was no file to continue; one is then created, but never over old lines.
    bool OpenAtEnd(const std::string& name)
    {
        m_file = SysFileOpen_(name.c_str(), AM_APPEND, nullptr);
        if (IsOpen())
            return true;
        if (IsMissingOrEmpty(name))
            m_file = SysFileOpen_(name.c_str(), AM_WRITE, nullptr);
        return false;
    }

    bool IsFull() const
    {
        return static_cast<RTS_I32>(m_logger.maxFileSize) > 0 &&
               SysFileGetSizeByHandle(m_file, nullptr) > m_logger.maxFileSize;
    }

    std::string RotatedName(const std::string& name) const
    {
        const std::string extension(ExtensionOf(name));
        const std::string base = name.substr(0, name.size() - extension.size());
        const auto maxFiles = static_cast<RTS_I32>(m_logger.maxFiles);
        return maxFiles > 0 ? ClaimNumberedName(base, extension, maxFiles) : base + DateSuffix() + extension;
    }

    SysFileHandle& m_file;
    const LoggerOptions& m_logger;
};

} // namespace

SysFileHandle OpenLogFile(void* /*object*/, ClassId /*classId*/, LoggerHandle logger) noexcept
{
    SysFileHandle file = RTS_INVALID_HANDLE;
    const LoggerOptions* options = nullptr;
    if (LogGetOptions(logger, &options) == ERR_OK)
        NoThrow([&] { LogFile(file, *options).Open(); });
    return file;
}

RTS_RESULT CloseLogFile(SysFileHandle file) noexcept
{
    SysFileClose(file);
    return ERR_OK;
}

SysFileHandle WriteLogFile(SysFileHandle file, LoggerHandle logger, const LogEntry* entry, RTS_RESULT* result) noexcept
{
    const LoggerOptions* options = nullptr;
    if (entry == nullptr || LogGetOptions(logger, &options) != ERR_OK)
        return WithResult(file, result, ERR_PARAMETER);

    const bool written = NoThrow(false, [&] {
        LogFile log(file, *options);
        if (log.IsOpen())
            log.RotateIfFull();
        else
            log.Open();
        return log.Append(LogFileLine(*options, *entry));
    });
    return WithResult(file, result, OkOrFailed(written));
}

void ResetLogRotation()
{
    const std::lock_guard lock(g_rotationMutex);
    g_rotationIndex = 0;
}

} // namespace sysfile
