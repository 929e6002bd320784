// The nib object whose one action performs up to nine other actions on up to nine targets, in
// number order, so that one control of a panel can act on several objects.
#pragma once

#include "platform/foundation/object.h"

#include <array>
#include <memory>
#include <string>

namespace qz {

class MultiActionsCaller : public platform::Object {
public:
    // Number of target and action pairs.
    static constexpr int PairCount = 9;

    std::string className() const override { return "QZ52M7K4_CLS_MultiActionsCaller"; }

    // Performs action n on target n without a sender for n = 1, 2, ... up to the first target
    // that is not set; a target without an action name is skipped (and logged).
    void callActions(const std::shared_ptr<platform::Object>& sender);

    // Target and action n, counted from 1.
    std::shared_ptr<platform::Object> target(int n) const;
    void setTarget(int n, std::shared_ptr<platform::Object> target);
    const std::string& action(int n) const;
    void setAction(int n, std::string action);

private:
    std::array<std::weak_ptr<platform::Object>, PairCount> targets_;
    std::array<std::string, PairCount> actions_;
};

} // namespace qz
