/*
 * Drives a Windows COM port as a SerialPort. SerialPort::Open creates a CommDevice, which owns the
 * file handle, and hands it out if the handle is valid. Settings are written by reading the DCB,
 * changing it and storing it again, and the time-outs are held by the driver, so reads and writes
 * are plain blocking calls that it ends. Each transfer passes through Finish, which clears a
 * reported error so that the next one can run.
 */
#include <windows.h>

#include "Components/SysCom/SerialPort.h"
#include "support/Format.h"

// Parity values are stored in the DCB and read back without conversion, which holds just as long
// as these constants agree.
static_assert(kComNoParity == NOPARITY && kComOddParity == ODDPARITY && kComEvenParity == EVENPARITY);
// Stop bits differ from the Windows values by exactly 1, which SetLine subtracts and GetLine adds:
// kComTwoStopBits, 3, is stored as TWOSTOPBITS, 2.
static_assert(kComOneStopBit == ONESTOPBIT + 1 && kComOneAndHalfStopBits == ONE5STOPBITS + 1 &&
              kComTwoStopBits == TWOSTOPBITS + 1);

namespace com
{
namespace
{

constexpr int kLastPlainlyNamedPort = 9;

// The on/off members of the DCB are one bit wide and the DTR and RTS modes two, so higher bits of
// the caller's bytes are lost: a dtrControl of 4 becomes 0. ReadExtended must mirror any field
// added here.
void ApplyExtended(DCB& block, const ComSettingsEx& extended)
{
    block.ByteSize = extended.byteSize;
    block.fBinary = extended.binary;
    block.fOutxCtsFlow = extended.ctsOutputFlow;
    block.fOutxDsrFlow = extended.dsrOutputFlow;
    block.fDtrControl = extended.dtrControl;
    block.fDsrSensitivity = extended.dsrSensitivity;
    block.fRtsControl = extended.rtsControl;
    block.fTXContinueOnXoff = extended.txContinueOnXoff;
    block.fOutX = extended.xonXoffOutput;
    block.fInX = extended.xonXoffInput;
    block.XonChar = static_cast<char>(extended.xonCharacter);
    block.XoffChar = static_cast<char>(extended.xoffCharacter);
    block.XonLim = extended.xonLimit;
    block.XoffLim = extended.xoffLimit;
}

void ReadExtended(const DCB& block, ComSettingsEx& extended)
{
    extended.byteSize = block.ByteSize;
    extended.binary = block.fBinary;
    extended.ctsOutputFlow = block.fOutxCtsFlow;
    extended.dsrOutputFlow = block.fOutxDsrFlow;
    extended.dtrControl = block.fDtrControl;
    extended.dsrSensitivity = block.fDsrSensitivity;
    extended.rtsControl = block.fRtsControl;
    extended.txContinueOnXoff = block.fTXContinueOnXoff;
    extended.xonXoffOutput = block.fOutX;
    extended.xonXoffInput = block.fInX;
    extended.xonCharacter = block.XonChar;
    extended.xoffCharacter = block.XoffChar;
    extended.xonLimit = block.XonLim;
    extended.xoffLimit = block.XoffLim;
}

class CommDevice final : public SerialPort
{
public:
    // A share mode of 0 makes the open fail while someone else holds the port. Without the
    // overlapped flag, ReadFile and WriteFile return when the transfer is over, so they need no
    // event or OVERLAPPED record.
    explicit CommDevice(const std::string& name)
        : m_file(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }

    ~CommDevice() override
    {
        if (IsOpen())
            CloseHandle(m_file);
    }

    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null, so a null test would take a
    // failed open for a good one.
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    void SetQueueSize(RTS_UI32 size) override { SetupComm(m_file, size, size); }
    void Purge() override { PurgeComm(m_file, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR); }

    bool SetLine(const ComSettings& settings, const ComSettingsEx& extended) override
    {
        // DCBlength has to be filled in before the call. Fetching the present state first means
        // that members not set below keep the driver's values.
        DCB block{.DCBlength = sizeof(block)};
        if (!GetCommState(m_file, &block))
            return false;
        block.BaudRate = settings.baudRate;
        // GetLine can report mark or space parity, which lie above this range; passing such a
        // value back here keeps the port as it was.
        if (settings.parity <= kComEvenParity)
            block.Parity = settings.parity;
        if (settings.stopBits >= kComOneStopBit && settings.stopBits <= kComTwoStopBits)
            block.StopBits = settings.stopBits - 1;
        block.ErrorChar = 0;
        block.EvtChar = 0;
        // With replacement and null stripping off, the driver neither swaps damaged bytes nor
        // drops zero bytes, so binary data keeps its length.
        block.fErrorChar = FALSE;
        block.fNull = FALSE;
        block.fParity = TRUE;
        // Makes the driver stop all transfers at a line error until ClearCommError is called, so
        // Finish depends on this setting.
        block.fAbortOnError = TRUE;
        ApplyExtended(block, extended);
        return SetCommState(m_file, &block);
    }

    bool GetLine(ComSettings& settings, ComSettingsEx& extended) override
    {
        DCB block{.DCBlength = sizeof(block)};
        if (!GetCommState(m_file, &block))
            return false;
        settings.baudRate = block.BaudRate;
        settings.parity = block.Parity;
        settings.stopBits = block.StopBits + 1;
        ReadExtended(block, extended);
        return true;
    }

    Timeouts GetTimeouts() override
    {
        COMMTIMEOUTS native{};
        GetCommTimeouts(m_file, &native);
        // Zero has the same meaning in COMMTIMEOUTS as in Timeouts, no limit, so the values pass
        // both ways unconverted.
        return {.readGapMs = native.ReadIntervalTimeout,
                .read = {native.ReadTotalTimeoutMultiplier, native.ReadTotalTimeoutConstant},
                .write = {native.WriteTotalTimeoutMultiplier, native.WriteTotalTimeoutConstant}};
    }

    void SetTimeouts(const Timeouts& timeouts) override
    {
        // The initializers are positional and must follow the member order of COMMTIMEOUTS:
        // interval, then multiplier and constant for reads, then the same pair for writes.
        COMMTIMEOUTS native{timeouts.readGapMs, timeouts.read.perByteMs, timeouts.read.constantMs,
                            timeouts.write.perByteMs, timeouts.write.constantMs};
        SetCommTimeouts(m_file, &native);
    }

    Transfer Read(MutableByteView buffer) override
    {
        DWORD count = 0;
        // Running out of time makes ReadFile succeed with a smaller count, so a false result
        // stands for a real error.
        const BOOL succeeded = ReadFile(m_file, buffer.data(), buffer.size(), &count, nullptr);
        return Finish(succeeded, count);
    }

    Transfer Write(ByteView bytes) override
    {
        DWORD count = 0;
        const BOOL succeeded = WriteFile(m_file, bytes.data(), bytes.size(), &count, nullptr);
        return Finish(succeeded, count);
    }

private:
    /// With abort-on-error, the driver refuses everything until the error has been acknowledged.
    Transfer Finish(BOOL succeeded, DWORD count) const
    {
        // ClearCommError needs somewhere to put the error bits, but they are dropped: the caller
        // learns just that the transfer failed and how many bytes it moved.
        if (DWORD errors = 0; !succeeded)
            ClearCommError(m_file, &errors, nullptr);
        return {.count = count, .failed = !succeeded};
    }

    HANDLE m_file;
};

} // namespace

std::unique_ptr<SerialPort> SerialPort::Open(int number)
{
    // Ports above 9 can be opened only through the device namespace prefix, so 9 becomes COM9
    // while 10 needs the longer form.
    auto device =
        std::make_unique<CommDevice>(Format(number <= kLastPlainlyNamedPort ? "COM%i" : R"(\\.\COM%i)", number));
    return device->IsOpen() ? std::move(device) : nullptr;
}

} // namespace com
