// The recording back end of the drawing context: every operation is kept, with the state it
// was drawn under, in a display list that drawing tests read.
#pragma once

#include "platform/graphics/graphicscontext.h"

#include <vector>

namespace platform {

class RecordingContext : public GraphicsContext {
public:
    // One recorded operation: the command and the state in force (transform, clip, colours,
    // font, line width, alpha, focus ring, flipped).
    struct Entry {
        DrawCommand command;
        GraphicsState state;
    };

    // A context whose device space is `bounds`-sized with y up; nothing clips until a clip.
    explicit RecordingContext(NSSize bounds = NSZeroSize) : bounds_(bounds) {}

    const std::vector<Entry>& operations() const { return operations_; }
    // The operations of one kind, in drawing order.
    std::vector<Entry> operationsOfKind(DrawCommand::Kind kind) const;
    // The texts drawn, run by run, in drawing order.
    std::vector<std::string> drawnTexts() const;
    // Number of clip operations applied.
    std::size_t clipCount() const { return clips_; }
    NSSize bounds() const { return bounds_; }
    void clear() { operations_.clear(); }

protected:
    void render(const DrawCommand& command, const GraphicsState& state) override;
    void applyClip(const BezierPath& path, const GraphicsState& state) override;

private:
    NSSize bounds_;
    std::vector<Entry> operations_;
    std::size_t clips_ = 0;
};

} // namespace platform
