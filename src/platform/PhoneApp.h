#pragma once
#include <cstdint>
#include <string>

namespace cwx::platform {

inline constexpr std::uint32_t PMCF_DEFAULT = 0x00000001;

struct PhoneMakeCallInfo {
    std::uint32_t size = 24;
    std::uint32_t flags = PMCF_DEFAULT;
    std::wstring destAddress;
    std::wstring appName;
    std::wstring calledParty;
    std::wstring comment;
};

// The phone application: places calls on the user's behalf.
class PhoneApp {
public:
    virtual ~PhoneApp() = default;
    // 0 when the call was handed to the phone application.
    virtual std::int32_t phoneMakeCall(const PhoneMakeCallInfo& info) = 0;
};

}  // namespace cwx::platform
