// IEC programs call a runtime function with one pointer to a record: the arguments in order, then the result,
// laid out like a C struct.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace iec
{

template <typename... Fields>
constexpr std::array<size_t, sizeof...(Fields)> FieldOffsets()
{
    size_t end = 0;
    [[maybe_unused]] const auto place = [&end](size_t size, size_t alignment) {
        const size_t offset = (end + alignment - 1) / alignment * alignment;
        end = offset + size;
        return offset;
    };
    return {place(sizeof(Fields), alignof(Fields))...}; // NOLINT(bugprone-sizeof-expression): may be a pointer
}

template <typename Field>
Field Load(const std::byte* address)
{
    Field field;
    std::memcpy(&field, address, sizeof(Field)); // NOLINT(bugprone-sizeof-expression): may be a pointer
    return field;
}

template <typename Result, typename... Args>
Result Call(Result (*function)(Args...), std::byte* record)
{
    using ResultField = std::conditional_t<std::is_void_v<Result>, char, Result>;
    static constexpr auto kOffsets = FieldOffsets<Args..., ResultField>();

    const auto call = [&]<size_t... Index>(std::index_sequence<Index...>)
    {
        return function(Load<Args>(record + kOffsets[Index])...);
    };
    if constexpr (std::is_void_v<Result>)
    {
        call(std::index_sequence_for<Args...>{});
    }
    else
    {
        const Result result = call(std::index_sequence_for<Args...>{});
        // NOLINTNEXTLINE(bugprone-sizeof-expression): may be a pointer
        std::memcpy(record + kOffsets.back(), &result, sizeof(Result));
        return result;
    }
}

} // namespace iec

/// Calls `Function` with the record's leading fields, stores its result in the last field and returns it.
template <auto Function>
auto IecWrapper(void* record)
{
    return iec::Call(Function, static_cast<std::byte*>(record));
}
