#pragma once
// A stand-in for the accessibility bridge that records what the layer
// tells it, as "Name change" lines, so tests can check which notices go out
// and in which order without a bus; and the keys offered to it, taking
// those a test names as a screen reader takes its commands.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/Accessible.h"

namespace pickchar::test {

class TRecordingBridge : public TAccessibilityBridge {
public:
    TRecordingBridge() { SetAccessibilityBridge(this); }
    ~TRecordingBridge() override { SetAccessibilityBridge(nullptr); }
    TRecordingBridge(const TRecordingBridge&) = delete;
    TRecordingBridge& operator=(const TRecordingBridge&) = delete;

    void Changed(TAccessible& object, TAccessibleChange change) override {
        static const char* const names[] = {"states", "name", "text", "selection", "children",
                                            "focus", "activated", "deactivated", "caret"};
        Log.push_back(Remember(object) + " " + names[static_cast<int>(change)]);
    }
    // No call may reach an object being destroyed: it is named as last seen.
    void Destroyed(TAccessible& object) override {
        const auto known = FNames.find(&object);
        Log.push_back((known != FNames.end() ? known->second : std::string("?")) + " destroyed");
        if (known != FNames.end()) FNames.erase(known);
    }
    bool OfferKey(const TKeyStroke& key) override {
        Keys.push_back(key);
        return Takes && Takes(key);
    }
    // Makes the destruction of `object` show under its name.
    void Know(TAccessible& object) { Remember(object); }

    std::vector<std::string> Log;
    std::vector<TKeyStroke> Keys;
    std::function<bool(const TKeyStroke&)> Takes;

private:
    std::string Remember(TAccessible& object) {
        std::string name = object.Role() == TAccessibleRole::arList ? "list" : object.Name();
        if (name.empty()) name = "?";
        FNames[&object] = name;
        return name;
    }
    std::map<const TAccessible*, std::string> FNames;
};

}  // namespace pickchar::test
