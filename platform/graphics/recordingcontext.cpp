// The recording back end: the display list.
#include "platform/graphics/recordingcontext.h"

namespace platform {

// Appends to a list in memory instead of painting. render() copies both the command and the state,
// because the context goes on changing its state after the call. Clips are only counted, as their
// bounds arrive with the state of later entries.
void RecordingContext::render(const DrawCommand& command, const GraphicsState& state) {
    operations_.push_back(Entry{command, state});
}

void RecordingContext::applyClip(const BezierPath&, const GraphicsState&) {
    ++clips_;
}

std::vector<RecordingContext::Entry> RecordingContext::operationsOfKind(DrawCommand::Kind kind) const {
    std::vector<Entry> found;
    for (const Entry& entry : operations_) {
        if (entry.command.kind == kind) {
            found.push_back(entry);
        }
    }
    return found;
}

std::vector<std::string> RecordingContext::drawnTexts() const {
    std::vector<std::string> texts;
    for (const Entry& entry : operations_) {
        if (entry.command.kind == DrawCommand::Kind::Text) {
            texts.push_back(entry.command.text);
        }
    }
    return texts;
}

} // namespace platform
