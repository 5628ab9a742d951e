#pragma once
// Asks the desktop, over the session bus, whether it wants accessibility:
// the properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on
// org.a11y.Bus, and the address of the accessibility bus. It speaks just
// enough D-Bus for that over its own socket, never blocks and needs no
// library beyond GIO's message marshalling (loaded with Pango anyway), so
// asking costs a program with accessibility off next to nothing. It runs
// as a wait source and stays connected: with accessibility off it listens
// for the properties to change (a screen reader started later), and for
// the accessibility bus's owner to appear; once it has answered, for a new
// owner (the accessibility bus went away and came back).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/backend/WaitSources.h"

struct _GVariant;  // GLib's, kept out of this header

namespace pickchar {

// A unix socket address from a D-Bus address list ("unix:path=/run/...",
// "unix:abstract=..."; the first usable entry; %XX unescaped). Abstract
// names start with a zero byte. Empty when none is usable.
PICKCHAR_API std::string UnixSocketOfBusAddress(const std::string& address);

class PICKCHAR_API TStatusProbe final : public TWaitSource {
public:
    // Called once the desktop wants accessibility and GetAddress has
    // answered (when `forced`, once GetAddress has answered, whatever the
    // desktop wants), with the accessibility bus's address (empty when the
    // desktop did not say); called again for each new owner of the bus
    // launcher's name that answers so, with its bus's address.
    using TOnEnabled = std::function<void(const std::string& address)>;
    // Called when the session bus does not answer or refuses; the probe
    // has closed.
    using TOnFailed = std::function<void(const std::string& reason)>;

    // Starts connecting to the session bus at `socketPath` (from
    // UnixSocketOfBusAddress) and registers itself as a wait source.
    TStatusProbe(const std::string& socketPath, bool forced, TOnEnabled onEnabled, TOnFailed onFailed);
    ~TStatusProbe() override;
    TStatusProbe(const TStatusProbe&) = delete;
    TStatusProbe& operator=(const TStatusProbe&) = delete;

    bool Open() const { return FFd >= 0; }

    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    void Dispatch(std::span<const pollfd> fds) override;

    // How long an answer may take before the bus counts as silent.
    static constexpr std::chrono::milliseconds AnswerTimeout{5000};

private:
    enum class TPhase { Connecting, Authenticating, Running };
    void Fail(const std::string& reason);
    void Close();
    void Send(const std::string& bytes);
    void WriteOut();
    void ReadIn();
    void HandleAuthLine(const std::string& line);
    void HandleMessages();
    void AskStatus();
    std::uint32_t Call(const char* destination, const char* path, const char* interface, const char* method,
                       _GVariant* body);
    void Decide();

    int FFd = -1;
    TPhase FPhase = TPhase::Connecting;
    bool FForced;
    TOnEnabled FOnEnabled;
    TOnFailed FOnFailed;
    std::string FOut;
    std::string FIn;
    std::uint32_t FSerial = 0;
    std::uint32_t FStatusCall = 0;
    std::uint32_t FAddressCall = 0;
    std::optional<bool> FEnabled;
    std::optional<std::string> FAddress;
    bool FReported = false;  // FOnEnabled ran for the launcher that answers now
    std::optional<std::chrono::steady_clock::time_point> FDeadline;
};

}  // namespace pickchar
