/*
 * Drives a Linux terminal device as a SerialPort. SerialPort::Open finds the path in the
 * environment, and Terminal::Claim locks the device and switches it to raw mode before anyone can
 * use it. Framing and flow control go to the kernel through termios2, but the time-outs live in
 * the object: the file is non-blocking, and Move waits with poll against a deadline. What the
 * terminal cannot report back is remembered from the last SetLine, and line errors are found by
 * comparing the driver's counters between calls.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

// The kernel's own terminal interface takes any baud rate.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Components/SysCom/SerialPort.h"
#include "support/Sync.h"

namespace com
{
namespace
{

constexpr RTS_UI8 kFewestDataBits = 5;
constexpr tcflag_t kDataBitFlags[] = {CS5, CS6, CS7, CS8};
constexpr RTS_UI8 kLineModeMask = 0x3;

// Just the lowest bit counts, so 2 reads as off. The one-bit fields of the Windows DCB cut a value
// in the same way.
bool IsOn(RTS_UI8 flag)
{
    return (flag & 1) != 0;
}

void Assign(tcflag_t& flags, tcflag_t flag, bool on)
{
    flags = on ? flags | flag : flags & ~flag;
}

bool ApplyFraming(termios2& line, const ComSettings& settings, RTS_UI8 dataBits)
{
    // Fewer than 5 data bits wrap round to a huge index, so the one comparison below rejects sizes
    // that are too small as well as too large; 8 bits give index 3, CS8.
    const size_t sizeIndex = dataBits - kFewestDataBits;
    if (sizeIndex >= std::size(kDataBitFlags) ||
        (settings.stopBits == kComOneAndHalfStopBits && dataBits != kFewestDataBits))
        return false;

    // BOTHER makes the kernel take the rate as a plain number from the speed fields instead of
    // from a CBAUD code.
    line.c_cflag = (line.c_cflag & ~(CBAUD | CIBAUD | CSIZE)) | BOTHER | kDataBitFlags[sizeIndex];
    line.c_ispeed = line.c_ospeed = settings.baudRate;
    if (settings.parity <= kComEvenParity)
    {
        Assign(line.c_cflag, PARENB, settings.parity != kComNoParity);
        Assign(line.c_cflag, PARODD, settings.parity == kComOddParity);
    }
    // CSTOPB means 1.5 stop bits with 5 data bits and 2 stop bits with more, which is why 1.5 was
    // refused above for other sizes.
    if (settings.stopBits >= kComOneStopBit && settings.stopBits <= kComTwoStopBits)
        Assign(line.c_cflag, CSTOPB, settings.stopBits != kComOneStopBit);
    return true;
}

void ApplyFlowControl(termios2& line, const ComSettingsEx& extended)
{
    // Linux has a single flag for RTS/CTS in both directions, so asking for either one turns on
    // both.
    Assign(line.c_cflag, CRTSCTS,
           IsOn(extended.ctsOutputFlow) || (extended.rtsControl & kLineModeMask) == kComLineHandshake);
    Assign(line.c_iflag, IXON, IsOn(extended.xonXoffOutput));
    Assign(line.c_iflag, IXOFF, IsOn(extended.xonXoffInput));
    line.c_cc[VSTART] = extended.xonCharacter;
    line.c_cc[VSTOP] = extended.xoffCharacter;
}

bool AsksForWhatLinuxLacks(const ComSettingsEx& extended)
{
    return IsOn(extended.dsrOutputFlow) || IsOn(extended.dsrSensitivity) ||
           (extended.dtrControl & kLineModeMask) > kComLineOn ||
           (extended.rtsControl & kLineModeMask) == kComLineToggle;
}

Deadline DeadlineFor(TotalTimeout timeout, size_t size)
{
    // Computed in 64 bits, so a large size cannot wrap to a short wait: 2 ms per byte, 50 bytes
    // and a constant of 100 give 200 ms. Larger sums are capped at kWaitForever.
    const uint64_t totalMs = uint64_t{timeout.perByteMs} * size + timeout.constantMs;
    return Deadline(timeout == TotalTimeout{} ? kWaitForever : std::min<uint64_t>(totalMs, kWaitForever));
}

class Terminal final : public SerialPort
{
public:
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier. A failed open leaves -1, which shows up when the first
    // ioctl in Claim fails.
    explicit Terminal(const char* path) : m_file(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}

    ~Terminal() override
    {
        if (m_file >= 0)
            close(m_file);
    }

    /// Takes the device for this object alone, and makes it pass every byte unchanged.
    bool Claim()
    {
        termios2 line{};
        // The lock is advisory: it keeps out just those programs that ask for it too. Closing the
        // file gives it up.
        if (ioctl(m_file, TCGETS2, &line) != 0 || flock(m_file, LOCK_EX | LOCK_NB) != 0)
            return false;
        line.c_iflag = INPCK;
        line.c_oflag = 0;
        line.c_lflag = 0;
        // With CMSPAR left on, PARODD would select mark or space parity instead of odd or even.
        // CLOCAL ignores the carrier line, and CREAD enables the receiver.
        line.c_cflag = (line.c_cflag & ~CMSPAR) | CLOCAL | CREAD;
        // One byte satisfies a read and the kernel runs no timer, since time limits are the
        // business of Move.
        line.c_cc[VMIN] = 1;
        line.c_cc[VTIME] = 0;
        // Called for its side effect: it takes the present counters as the baseline, so errors
        // from before the open do not fail the first read.
        HadLineError();
        return ioctl(m_file, TCSETS2, &line) == 0;
    }

    void SetQueueSize(RTS_UI32) override {} // fixed by the kernel
    void Purge() override { ioctl(m_file, TCFLSH, TCIOFLUSH); }

    bool SetLine(const ComSettings& settings, const ComSettingsEx& extended) override
    {
        termios2 line{};
        // Starting from the present attributes preserves the raw mode that Claim set up.
        if (ioctl(m_file, TCGETS2, &line) != 0 || !ApplyFraming(line, settings, extended.byteSize))
            return false;
        ApplyFlowControl(line, extended);
        if (ioctl(m_file, TCSETS2, &line) != 0)
            return false;

        // The modem lines are driven after the attributes are accepted, so refused settings do not
        // move them.
        DriveLine(TIOCM_DTR, extended.dtrControl);
        DriveLine(TIOCM_RTS, extended.rtsControl);
        m_extended = extended;
        // False here means that part of the request has no Linux counterpart; the rest is already
        // in force and remembered.
        return !AsksForWhatLinuxLacks(extended);
    }

    bool GetLine(ComSettings& settings, ComSettingsEx& extended) override
    {
        termios2 line{};
        if (ioctl(m_file, TCGETS2, &line) != 0)
            return false;
        const auto has = [&](tcflag_t flag) { return (line.c_cflag & flag) != 0; };
        extended = m_extended;
        // The size flags are evenly spaced multiples of CS6, so CS8 / CS6 is 3 and gives 8 bits,
        // while CS5 is 0 and gives 5.
        extended.byteSize = kFewestDataBits + (line.c_cflag & CSIZE) / CS6;
        settings.baudRate = line.c_ospeed;
        settings.parity = !has(PARENB) ? kComNoParity : has(PARODD) ? kComOddParity : kComEvenParity;
        const RTS_UI8 longStop = extended.byteSize == kFewestDataBits ? kComOneAndHalfStopBits : kComTwoStopBits;
        settings.stopBits = has(CSTOPB) ? longStop : kComOneStopBit;
        return true;
    }

    Timeouts GetTimeouts() override { return m_timeouts; }
    void SetTimeouts(const Timeouts& timeouts) override { m_timeouts = timeouts; }

    Transfer Read(MutableByteView buffer) override
    {
        Transfer transfer = Move(POLLIN, buffer.size(), m_timeouts.read, m_timeouts.readGapMs, [&](size_t offset) {
            return read(m_file, buffer.data() + offset, buffer.size() - offset);
        });
        // The compound assignment does not short-circuit, so the counters are brought up to date
        // even after a failed move. The bytes received are still counted.
        transfer.failed |= HadLineError();
        return transfer;
    }

    Transfer Write(ByteView bytes) override
    {
        return Move(POLLOUT, bytes.size(), m_timeouts.write, 0,
                    [&](size_t offset) { return write(m_file, bytes.data() + offset, bytes.size() - offset); });
    }

private:
    template <typename Step>
    Transfer Move(short event, size_t size, TotalTimeout timeout, RTS_UI32 gapMs, Step moveFrom) const
    {
        const Deadline deadline = DeadlineFor(timeout, size);
        Transfer transfer;
        while (transfer.count < size && !transfer.failed)
        {
            // The gap limit starts with the first byte: if 4 of 10 bytes arrive and then nothing
            // for gapMs, the read ends with 4 and no failure. INT_MAX keeps the wait within poll's
            // int.
            const uint32_t limitMs = transfer.count > 0 && gapMs > 0 ? gapMs : INT_MAX;
            pollfd entry{.fd = m_file, .events = event};
            const int ready = poll(&entry, 1, static_cast<int>(std::min(deadline.RemainingMs(), limitMs)));
            if (ready == 0)
                break;
            const ssize_t count = ready > 0 ? moveFrom(transfer.count) : -1;
            if (count > 0)
                transfer.count += count;
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                transfer.failed = true;
            else if (deadline.Passed())
                break;
        }
        return transfer;
    }

    /// Devices without modem lines refuse this, which does no harm.
    void DriveLine(int line, RTS_UI8 mode) const
    {
        ioctl(m_file, (mode & kLineModeMask) == kComLineOff ? TIOCMBIC : TIOCMBIS, &line);
    }

    /// Since the last call.
    bool HadLineError()
    {
        // The record stays zero if the device keeps no counters, so such a device never shows a
        // line error.
        serial_icounter_struct counters{};
        ioctl(m_file, TIOCGICOUNT, &counters);
        const int64_t errors = int64_t{counters.parity} + counters.frame + counters.overrun + counters.buf_overrun;
        return std::exchange(m_lineErrors, errors) != errors;
    }

    int m_file;
    Timeouts m_timeouts = kReadAtOnce;
    ComSettingsEx m_extended{.binary = true}; // the terminal cannot tell most of these
    int64_t m_lineErrors = 0;
};

} // namespace

// No device is ever guessed: a wrong one could be wired to some other machine.
std::unique_ptr<SerialPort> SerialPort::Open(int number)
{
    const char* path = std::getenv(("QUORVIN_COM" + std::to_string(number)).c_str());
    if (path == nullptr)
        return nullptr;
    auto terminal = std::make_unique<Terminal>(path);
    return terminal->Claim() ? std::move(terminal) : nullptr;
}

} // namespace com
