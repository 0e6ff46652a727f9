#include "arti/symbols/SdbFiles.h"

#include "Components/SysFile/FileName.h"
#include "Components/SysFile/SysFile.h"
#include "support/Sync.h"
#include "support/Text.h"

namespace quorvin::arti
{
namespace
{

constexpr std::string_view kExtension = ".sdb";
constexpr std::string_view kUpperCaseExtension = ".SDB";

/// Connections to PLCs with the same project share a file; none may read it while another writes it.
constinit Mutex g_fileMutex;

/// Windows takes these for devices in any directory, with any extension and with blanks behind them.
bool IsDeviceName(std::string_view fileName)
{
    const std::string_view stem = TrimBlanks(fileName.substr(0, fileName.find('.')));
    const auto is = [stem](std::string_view device) { return EqualsIgnoringCase(stem, device); };
    const auto isNumbered = [stem](std::string_view kind) {
        return stem.size() == kind.size() + 1 && StartsWithIgnoringCase(stem, kind) && stem.back() >= '0' &&
               stem.back() <= '9';
    };
    return is("CON") || is("PRN") || is("AUX") || is("NUL") || isNumbered("COM") || isNumbered("LPT");
}

} // namespace

std::string SdbFileName(std::string path)
{
    const std::string_view fileName = sysfile::FileNamePart(path);
    if (!Contains(fileName, kExtension) && !Contains(fileName, kUpperCaseExtension))
        path.erase(path.size() - sysfile::ExtensionOf(path).size()).append(kExtension);
    return path;
}

std::string SdbFileNameIn(std::string_view directory, std::string_view path)
{
    return SdbFileName(std::string(directory).append(sysfile::FileNamePart(path)));
}

std::optional<std::string> SdbFileNameForReported(std::string_view directory, std::string_view project)
{
    if (IsDeviceName(sysfile::FileNamePart(project)))
        return std::nullopt;
    std::string name = SdbFileNameIn(directory, project);
    if (!name.ends_with(kExtension) && !name.ends_with(kUpperCaseExtension))
        name += kExtension;
    return name;
}

std::optional<std::vector<std::byte>> ReadSdbFile(const std::string& name)
{
    const std::lock_guard lock(g_fileMutex);
    const SysFileGuard file(SysFileOpen(name.c_str(), AM_READ, nullptr));
    if (!file)
        return std::nullopt;
    std::vector<std::byte> image(SysFileGetSizeByHandle(file.Get(), nullptr));
    if (!image.empty() && SysFileRead(file.Get(), image.data(), image.size(), nullptr) != image.size())
        return std::nullopt;
    return image;
}

SdbWriteResult WriteSdbFile(const std::string& name, ByteView image)
{
    const std::lock_guard lock(g_fileMutex);
    SysFileGuard file(SysFileOpen(name.c_str(), AM_WRITE, nullptr));
    if (!file)
        return SdbWriteResult::NotOpened;
    const bool written = SysFileWrite(file.Get(), image.data(), image.size(), nullptr) == image.size();
    if (file.Close() == ERR_OK && written)
        return SdbWriteResult::Written;
    SysFileDelete(name.c_str());
    return SdbWriteResult::CutShort;
}

} // namespace quorvin::arti
