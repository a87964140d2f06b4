// Millisecond tick counter, 32 bits, wrapping.
#pragma once

#include <QElapsedTimer>
#include <cstdint>

namespace kvt {

class ITickCounter
{
public:
    virtual ~ITickCounter() = default;
    virtual std::uint32_t GetTickCount() = 0;
};

class SystemTickCounter : public ITickCounter
{
public:
    SystemTickCounter() { m_timer.start(); }
    std::uint32_t GetTickCount() override { return std::uint32_t(m_timer.elapsed()); }

private:
    QElapsedTimer m_timer;
};

} // namespace kvt
