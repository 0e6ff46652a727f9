// Fake PLCs whose values tell where and when they come from, and the troubles that befall them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "tests/peers/PlcIni.h"

namespace quorvin::test
{
/// Hundredths of a second since the soak began.
uint32_t Now();

/// Every variable is a DINT that holds its own tag in the high byte, and a number in the rest.
struct Tagged
{
    static constexpr int kNumberBits = 24;

    static Tagged Of(uint32_t bits) { return {bits >> kNumberBits, bits & ((1U << kNumberBits) - 1)}; }
    uint32_t Bits() const { return tag << kNumberBits | number; }

    uint32_t tag;
    uint32_t number;
};

class SoakPlc
{
public:
    /// The first variables are clocks, whose number is the time. Each of the others belongs to one writer.
    static constexpr int kClocks = 8;
    static constexpr int kVariables = 12;

    SoakPlc();
    SoakPlc(const SoakPlc&) = delete;
    SoakPlc& operator=(const SoakPlc&) = delete;
    virtual ~SoakPlc() = default;

    uint32_t TagOf(int variable) const { return m_firstTag + variable; }
    virtual std::string NameOf(int variable) const = 0;
    virtual uint32_t Get(int variable) = 0;

    /// No clock is behind this.
    uint32_t Time() const { return m_time; }

    // One thread calls these.
    void Tick();
    virtual void Restart() = 0;

    /// Requests pile up meanwhile, and are answered late.
    virtual void FallSilent(std::chrono::milliseconds duration) = 0;

    /// The variables keep their names and values, but each takes another's place.
    virtual void ChangeProject() = 0;

protected:
    virtual void Set(int variable, uint32_t bits) = 0;

private:
    const uint32_t m_firstTag;
    std::atomic<uint32_t> m_time = 0;
};

std::unique_ptr<SoakPlc> MakeCurrentPlc(Road road, bool bigEndian);

/// Adds itself to the ini file.
std::unique_ptr<SoakPlc> MakeOlderPlc(OldLink link, PlcIni& ini, const std::string& name, const std::string& more);

/// Its variables are named "%MD0" and so on. It has no project to change, and answers wrongly instead.
std::unique_ptr<SoakPlc> MakeModbusPlc();
} // namespace quorvin::test
