#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"

#include "Components/CM/ComponentFrame.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Text.h"

namespace
{

constexpr size_t kDigitsPerWord = 4;
constexpr std::string_view kHexDigits = "0123456789abcdef";

RTS_I32 ParseWords(std::string_view text, RTS_UI32 maxWords, RTS_UI16* words, RTS_UI32& count)
{
    size_t value = 0;
    size_t digits = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const char character = i < text.size() ? ToLowerAscii(text[i]) : '.';
        if (const size_t digit = kHexDigits.find(character); digit != std::string_view::npos)
        {
            value = value * kHexDigits.size() + digit;
            if (++digits > kDigitsPerWord)
                return kAddressTextBadGroup;
        }
        else if (character == '.' || character == ':')
        {
            if (digits == 0 || count == maxWords)
                return kAddressTextBadGroup;
            if (words != nullptr)
                ByteWriter(AsMutableBytes(&words[count], sizeof(*words)), std::endian::big)
                    .U16(static_cast<RTS_UI16>(value));
            ++count;
            value = digits = 0;
        }
        else if (character != ' ' && character != '\t')
        {
            return kAddressTextBadCharacter;
        }
    }
    return kAddressTextOk;
}

} // namespace

std::optional<NodeAddress> JoinAddress(std::initializer_list<ByteView> parts)
{
    NodeAddress address{};
    ByteWriter out(AsMutableBytes(address.words, sizeof(address.words)));
    for (const ByteView part : parts)
        out.Bytes(part);
    address.length = static_cast<RTS_UI32>(out.Size() / sizeof(RTS_UI16));
    return out.Ok() ? std::optional(address) : std::nullopt;
}

RTS_I32 AddrEquals(NodeAddress first, NodeAddress second)
{
    return AddrEqualsBuffer(first, second.words, second.length);
}

RTS_I32 AddrEqualsBuffer(NodeAddress address, const RTS_UI16* words, RTS_UI32 length)
{
    if (length != address.length || length > MAX_NODEADDR_LEN || (words == nullptr && length != 0))
        return 0;
    return std::ranges::equal(AddressBytes(address), AsBytes(words, length * sizeof(*words)));
}

RTS_RESULT CopyAddrToBuffer(RTS_UI16* destination, RTS_UI32* size, const RTS_UI16* words, RTS_UI32 length)
{
    if (destination == nullptr || size == nullptr || *size < length || (words == nullptr && length != 0))
        return ERR_PARAMETER;
    ByteWriter(AsMutableBytes(destination, length * sizeof(*words))).Bytes(AsBytes(words, length * sizeof(*words)));
    *size = length;
    return ERR_OK;
}

RTS_UI32 ParseNodeAddress(const char* text, RTS_UI32 maxWords, RTS_UI16* words, RTS_I32* result)
{
    RTS_UI32 count = 0;
    const RTS_I32 outcome = ParseWords(TextOrEmpty(text), maxWords, words, count);
    SetOptional(result, outcome);
    return outcome == kAddressTextOk ? count : 0;
}

RTS_I32 FormatNodeAddress(const RTS_UI16* words, RTS_UI32 count, char* text, RTS_SIZE size)
{
    constexpr size_t kGroupSize = kDigitsPerWord + 1;
    if (words == nullptr || text == nullptr || size == 0 || count > (size - 1) / kGroupSize)
        return 0;

    ByteReader in(AsBytes(words, count * sizeof(*words)), std::endian::big);
    for (size_t i = 0; i < count; ++i)
        FormatTo({text + i * kGroupSize, kGroupSize + 1}, "%04X.", in.U16());
    text[count == 0 ? 0 : count * kGroupSize - 1] = '\0';
    return 1;
}

std::array<char, NodeAddressTextSize()> AddressLogText(const NodeAddress& address)
{
    std::array<char, NodeAddressTextSize()> text{};
    if (FormatNodeAddress(address.words, address.length, text.data(), text.size()) == 0)
        return {"INVALID"};
    for (char& character : text)
        character = character == '.' ? ':' : ToLowerAscii(character);
    return text;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {C_ROW(AddrEquals), C_ROW(AddrEqualsBuffer), C_ROW(CopyAddrToBuffer), {}};

constinit ComponentFrame g_frame(CMPID_CmpCommunicationLib, kNoFunctions, kFunctions);

RTS_RESULT CmpCommunicationLibExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT CmpCommunicationLib__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpCommunicationLibExportFunctions});
}
