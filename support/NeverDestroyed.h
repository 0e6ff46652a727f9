#pragma once

/// Static state whose destructor never runs. A host may exit while the library's threads still work, so whatever
/// they touch has to outlive the static destructors; its owner empties it when the runtime stops.
template <typename T>
class NeverDestroyed
{
public:
    constexpr NeverDestroyed() : m_value() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    constexpr ~NeverDestroyed() {} // NOLINT(modernize-use-equals-default): defaulted, it would be deleted

    T& operator*() { return m_value; }
    T* operator->() { return &m_value; }

private:
    union {
        T m_value;
    };
};
