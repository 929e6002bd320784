// Value chains: copy a source item's value into destination items whenever the source, or an
// item named in the chain's conditions, changes while every condition holds. The daemons come
// from the bundle list "valuechains"; the controllers are nib objects with several destinations,
// a reference item and sign inversion. A chain fires a bounded number of times per change, so
// chains that feed each other values that never agree end.
#pragma once

#include "model/database/itemchangenotifier.h"
#include "model/items/value.h"
#include "platform/appkit/nibsupport.h"
#include "platform/foundation/object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

namespace qz {

class CapsDB;

// What the two kinds of chains share: conditions, firing and the bound on rounds.
class QVValueChain {
public:
    // How often one chain may fire for one change (one delivery loop of the notifier).
    static constexpr int MaxRoundsPerChange = 32;

    virtual ~QVValueChain() = default;

    // The parts (item name, operator, value) of a condition text, or nothing when it does not
    // have the condition form.
    static std::optional<std::vector<std::string>>
    QV_parseUserExpressionStr(const std::optional<std::string>& text);

protected:
    // Whether every condition holds for the database now (no conditions: always).
    [[nodiscard]] bool confirmExpressions(const CapsDB& capsDB) const;
    // Whether the list names the source or an item of a condition.
    [[nodiscard]] bool isTriggeredBy(const PSDItemList& items) const;
    // Counts one firing for the notifier's current loop; false (logged once per loop) when the
    // chain has fired its bound in this loop already.
    [[nodiscard]] bool takeRound(const CapsDB& capsDB, const std::string& destination);
    // The value to copy: a range item's 32-bit number (negated with minus, without display
    // text), any other item's value as it is; nullptr when the source item has no value.
    ValuePtr valueOfSource(const CapsDB& capsDB) const;

    std::string sourceName_;
    std::vector<std::string> expressions_;
    bool minus_ = false;

private:
    std::uint64_t roundsLoop_ = 0;
    int roundsTaken_ = 0;
};

// A chain of the bundle list "valuechains": one source, one destination.
class ValueChainDaemon : public platform::Object,
                         public QVValueChain,
                         public std::enable_shared_from_this<ValueChainDaemon> {
public:
    // A chain that is not negated.
    ValueChainDaemon(std::string sourceName, std::string destName,
                     std::vector<std::string> expressions);

    std::string className() const override { return "QZ52M7K4_CLS_ValueChainDaemon"; }

    // Makes the chains of the bundle's "valuechains" list in file order (a bidirectional entry
    // gives the forward chain, then the reverse one), each registered with the database before
    // the next entry is read; an empty list when the file is missing or not an array.
    static std::vector<std::shared_ptr<ValueChainDaemon>>
    activateDaemonsWithBundle(const platform::Bundle* bundle,
                              const std::shared_ptr<CapsDB>& capsDB);

    // Observer operation: copies the source to the destination when the chain fires.
    void QV_onPSDItemValueChanged(const PSDItemList& items);
    // The value to copy from the source item of the chain's database; nullptr without one.
    ValuePtr QV_createValue() const;
    // Whether every condition holds now.
    [[nodiscard]] bool QV_confirmUserExpressions() const;

    const std::string& sourceName() const { return sourceName_; }
    const std::string& destName() const { return destName_; }
    const std::vector<std::string>& expressions() const { return expressions_; }
    [[nodiscard]] bool minus() const { return minus_; }

private:
    std::string destName_;
    std::weak_ptr<CapsDB> capsDB_;
};

// A chain configured by nib attributes: destinations separated by ";", conditions by ",", an
// optional reference item written after each destination, and sign inversion.
class ValueChainController : public platform::Object,
                             public platform::NibAwaking,
                             public QVValueChain,
                             public std::enable_shared_from_this<ValueChainController> {
public:
    ValueChainController() = default;

    std::string className() const override { return "QZ52M7K4_CLS_ValueChainController"; }

    // Splits the destinations and registers with the shared context's database.
    void awakeFromNib() override;
    // Observer operation: copies the source to every destination when the chain fires.
    void QV_onPSDItemValueChanged(const PSDItemList& items);
    // The value to copy from the source item; nullptr without one.
    ValuePtr createValue() const;
    // Whether every condition holds now.
    [[nodiscard]] bool QV_confirmUserExpressions() const;

    const std::string& sourceName() const { return sourceName_; }
    void setSourceName(std::string name) { sourceName_ = std::move(name); }
    const std::string& destName() const { return destName_; }
    void setDestName(std::string names) { destName_ = std::move(names); }
    // The conditions as set in the nib, separated by ",".
    const std::optional<std::string>& expressionsText() const { return expressionsText_; }
    void setExpressionsText(std::optional<std::string> text);
    [[nodiscard]] bool minus() const { return minus_; }
    void setMinus(bool minus) { minus_ = minus; }
    const std::string& refitem() const { return refitem_; }
    void setRefitem(std::string name) { refitem_ = std::move(name); }
    const std::vector<std::string>& destNameArray() const { return destNameArray_; }

private:
    std::string destName_;
    std::optional<std::string> expressionsText_;
    std::string refitem_;
    std::vector<std::string> destNameArray_;
    std::weak_ptr<CapsDB> capsDB_;
};

} // namespace qz
