// Two bytes of the file serve as locks, which the kernel drops when their process dies: every holder has a read lock
// on one, and whoever opens or closes the memory has a write lock on the other meanwhile.
#include "support/NamedMemoryPosix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Format.h"

namespace
{

constexpr off_t kGateByte = 0;
constexpr off_t kHolderByte = 1;
constexpr mode_t kEveryUser = 0666;
constexpr int kOpenAttempts = 100;

flock LockOn(off_t byte, short type)
{
    return {.l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
}

bool SetLock(int file, off_t byte, short type)
{
    flock lock = LockOn(byte, type);
    return TEMP_FAILURE_RETRY(fcntl(file, F_OFD_SETLKW, &lock)) == 0;
}

bool IsUnlinked(int file)
{
    struct stat status = {};
    return fstat(file, &status) != 0 || status.st_nlink == 0;
}

// A plain O_CREAT may be refused for another user's file in a folder that all can write to.
int OpenFile(const std::string& path, bool mayCreate)
{
    const int file = shm_open(path.c_str(), O_RDWR, 0);
    if (file >= 0 || errno != ENOENT || !mayCreate)
        return file;
    return shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, kEveryUser);
}

/// Stands for the end of a name that is too long for a file. Every process must come to the same value.
uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 0x100000001B3;
    return hash;
}

} // namespace

NamedMemory::NamedMemory(std::string_view kind, std::string_view name) : m_path("/quorvin.")
{
    m_path.append(kind).append(".");
    for (const char c : name)
        m_path += c == '/' || c == '%' ? Format("%%%02X", c) : std::string(1, c);
    if (m_path.size() > NAME_MAX)
    {
        const std::string digest = "%" + std::to_string(Fnv1a(m_path));
        m_path.replace(NAME_MAX - digest.size(), std::string::npos, digest);
    }
}

NamedMemory::~NamedMemory()
{
    if (m_data != nullptr && !m_keepMapped)
        munmap(m_data, m_size);
    if (m_file < 0)
        return;
    if (SetLock(m_file, kGateByte, F_WRLCK) && !HeldByOthers() && !IsUnlinked(m_file))
        shm_unlink(m_path.c_str());

    // Closing alone would leave the locks to a mapping or a forked child that still refers to the file.
    SetLock(m_file, kHolderByte, F_UNLCK);
    SetLock(m_file, kGateByte, F_UNLCK);
    close(m_file);
}

std::unique_ptr<NamedMemory> NamedMemory::OpenOrCreate(std::string_view kind, std::string_view name, size_t size,
                                                       const Initializer& initialize)
{
    std::unique_ptr<NamedMemory> memory(new NamedMemory(kind, name));
    if (!memory->OpenGated(true) || !(memory->HeldByOthers() || memory->Reset(size)) || !memory->Map())
        return nullptr;
    if (memory->m_created && initialize)
        initialize(memory->m_data);
    SetLock(memory->m_file, kGateByte, F_UNLCK);
    return memory;
}

std::unique_ptr<NamedMemory> NamedMemory::Open(std::string_view kind, std::string_view name)
{
    std::unique_ptr<NamedMemory> memory(new NamedMemory(kind, name));
    if (!memory->OpenGated(false) || !memory->HeldByOthers() || !memory->Map())
        return nullptr;
    SetLock(memory->m_file, kGateByte, F_UNLCK);
    return memory;
}

// Another process may create the file first, or remove it while this one waits at the gate.
bool NamedMemory::OpenGated(bool mayCreate)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt)
    {
        m_file = OpenFile(m_path, mayCreate);
        if (m_file < 0 && errno == EEXIST)
            continue;
        if (m_file < 0 || !SetLock(m_file, kGateByte, F_WRLCK))
            return false;
        if (!IsUnlinked(m_file))
            return true;
        close(m_file);
        m_file = -1;
    }
    return false;
}

bool NamedMemory::HeldByOthers() const
{
    flock lock = LockOn(kHolderByte, F_WRLCK);
    return fcntl(m_file, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// The pages are reserved here, so that a full file system fails this call and not a later access.
bool NamedMemory::Reset(size_t size)
{
    fchmod(m_file, kEveryUser);
    m_created = ftruncate(m_file, 0) == 0 && posix_fallocate(m_file, 0, static_cast<off_t>(size)) == 0;
    return m_created;
}

bool NamedMemory::Map()
{
    struct stat status = {};
    if (fstat(m_file, &status) != 0)
        return false;
    m_size = static_cast<size_t>(status.st_size);
    void* data = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file, 0);
    if (data == MAP_FAILED)
        return false;
    m_data = data;
    return SetLock(m_file, kHolderByte, F_RDLCK);
}
