// pdehost: one print dialog of a queue with a plug-in, driven by commands; each command's
// answer goes to standard output, each failure to standard error as "pdehost: ...".
#include "host/pdehost.h"

#include "base/driverlog.h"
#include "platform/appkit/button.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/cairocontext.h"
#include "platform/graphics/graphicscontext.h"
#include "platform/printing/joboptions.h"
#include "platform/printing/printdialoghost.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

using namespace platform;

// The open dialog and what reopening it needs.
struct Dialog {
    // Kept after the first open because "reopen" calls openDialog again with the same queue name.
    std::string queue;
    // Loaded once in pdeHostMain and reused by every reopen. It is declared before host, so
    // members being destroyed in reverse order, the host goes before this reference to the plug-in
    // is released.
    std::shared_ptr<PluginBundle> plugin;
    // Null until openDialog succeeds, and null again after a failed reopen; runCommand needs it
    // set.
    std::unique_ptr<PrintDialogHost> host;
};

// One command: its verb and the rest of the line.
struct Command {
    std::string verb;
    std::string rest;
};

// Splits at the first run of blanks: "  show 2" gives start 2, end 6 and the pair "show" and "2".
// Blanks inside or after the rest are kept, so titles and values may contain spaces. A blank line
// gives an empty verb, which callers test for.
Command parseCommand(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = line.find_first_of(" \t", start);
    // With a verb alone, end is npos and the length is far too large; substr cuts it at the end of
    // the line.
    Command command{line.substr(start, end - start), ""};
    if (end != std::string::npos) {
        const std::size_t rest = line.find_first_not_of(" \t", end);
        if (rest != std::string::npos) {
            command.rest = line.substr(rest);
        }
    }
    return command;
}

// The first word of a text and the rest after it.
std::pair<std::string, std::string> splitWord(const std::string& text) {
    // Reuses the command split, so "KEY  a b" gives "KEY" and "a b"; a missing second part comes
    // back as "".
    const Command split = parseCommand(text);
    return {split.verb, split.rest};
}

// Serves both the first open and "reopen". A new callback is opened for the queue each time, while
// the loaded plug-in is reused.
bool openDialog(Dialog& dialog, std::string& error) {
    // The old dialog is released before the new one is built, so the two never exist side by side.
    // If a step below fails, the host stays null.
    dialog.host.reset();
    auto callback = CupsHostCallback::open(dialog.queue, nullptr, &error);
    if (!callback) {
        return false;
    }
    dialog.host = PrintDialogHost::open(dialog.plugin, callback, &error);
    return dialog.host != nullptr;
}

// The button of that title in the view's tree; nullptr when none.
std::shared_ptr<NSButton> findButton(const std::shared_ptr<NSView>& view,
                                     const std::string& title) {
    // Lets callers pass a panel's view without checking it first.
    if (!view) {
        return nullptr;
    }
    // The view itself is tested before its subviews, depth first, so the first of several buttons
    // with the same title wins. Titles must match exactly.
    if (auto button = std::dynamic_pointer_cast<NSButton>(view);
        button && button->title() == title) {
        return button;
    }
    for (const auto& subview : view->subviews()) {
        if (auto found = findButton(subview, title)) {
            return found;
        }
    }
    return nullptr;
}

// A file name made of the panel's name: letters and digits kept, anything else "_".
std::string fileStem(std::size_t index, const std::string& name) {
    // The number from 1 keeps files apart when panels share a name or differ only in replaced
    // characters: index 0 with "Paper Size" gives "1-Paper_Size".
    std::string stem = std::to_string(index + 1) + "-";
    for (const char c : name) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // above 127 can be.
        stem += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return stem;
}

// Draws the view, alone in a window of its size, into a PNG file.
bool writeViewPng(const std::shared_ptr<NSView>& view, const std::string& path,
                  std::string& error) {
    const NSSize size = view->frame().size;
    if (size.width < 1 || size.height < 1) {
        error = "the view has no size";
        return false;
    }
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, size.width, size.height));
    window->setContentView(view);
    auto context = CairoContext::create(size.width, size.height);
    if (!context) {
        error = "no drawing context";
        return false;
    }
    {
        // The scope makes the PNG context the current one only while the window draws; it ends
        // before the file is written.
        const CurrentContextScope scope(*context);
        window->display();
    }
    // Takes the view out of the temporary window, which is destroyed on return, while the panel's
    // view lives on with the caller.
    window->setContentView(nullptr);
    if (!context->writePNG(path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Orientation words of the command line.
const std::map<std::string, PMOrientation> kOrientations = {
    {"portrait", kPMPortrait},
    {"landscape", kPMLandscape},
    {"reverse-portrait", kPMReversePortrait},
    {"reverse-landscape", kPMReverseLandscape}};

// A command text with "\n" as line feeds.
std::string unescapeLines(const std::string& text) {
    // Only a backslash followed by "n" is replaced; any other backslash, also one at the very end,
    // is copied as it stands. There is no escape for the backslash itself: two backslashes and an
    // "n" become one backslash and a line feed.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Runs one command; false with the reason in error.
bool runCommand(Dialog& dialog, const Command& command, std::string& error) {
    // Both references point into the open dialog, so this must not be called after a failed
    // reopen. pdeHostMain keeps to that by ending at the first failed command.
    PrintDialogHost& host = *dialog.host;
    CupsHostCallback& callback = *host.callback();
    const std::string& rest = command.rest;
    if (command.verb == "panels") {
        for (std::size_t i = 0; i < host.panels().size(); ++i) {
            std::printf("%zu\t%s\t%s\n", i + 1, host.panels()[i]->panelName().c_str(),
                        host.panels()[i]->panelKind().c_str());
        }
        return true;
    }
    if (command.verb == "show") {
        // Panels are numbered from 1 as "panels" prints them. Text without a leading number gives
        // 0 and is refused before the subtraction could wrap.
        const long index = std::strtol(rest.c_str(), nullptr, 10);
        if (index < 1 || !host.showPanel(static_cast<std::size_t>(index - 1))) {
            error = "cannot show panel " + rest;
            return false;
        }
        return true;
    }
    if (command.verb == "setting") {
        // The value is everything after the key, so it may contain blanks.
        const auto [key, value] = splitWord(rest);
        if (PMPrintSettingsSetValue(callback.printSettings().get(), key, value, false) !=
            kPMNoError) {
            error = "cannot set " + rest;
            return false;
        }
        return true;
    }
    if (command.verb == "choose") {
        // Plain names: clang 14, which builds the fuzz targets, cannot capture bindings.
        const auto parts = splitWord(rest);
        const std::string& key = parts.first;
        const std::string& choice = parts.second;
        // Stays false unless the call made inside the shown panel grants the choice, so a call
        // that never runs counts as a refusal.
        bool granted = false;
        (void)host.callInPanel(host.shownPanel(), [&](PDEPanel&) {
            granted = callback.willChangePPDOptionKeyValue(key, choice);
        });
        if (!granted) {
            error = "the choice " + key + "=" + choice + " is refused";
        }
        return granted;
    }
    if (command.verb == "copies") {
        const long copies = std::strtol(rest.c_str(), nullptr, 10);
        // The range is checked before the cast, so zero, negative numbers and text without a
        // number never reach the unsigned conversion.
        if (copies < 1 || copies > 9999 ||
            PMSetCopies(callback.printSettings().get(), static_cast<unsigned>(copies), false) !=
                kPMNoError) {
            error = "bad copy count " + rest;
            return false;
        }
        return true;
    }
    if (command.verb == "orientation") {
        const auto found = kOrientations.find(rest);
        if (found == kOrientations.end() ||
            PMSetOrientation(callback.pageFormat().get(), found->second, false) != kPMNoError) {
            error = "bad orientation " + rest;
            return false;
        }
        return true;
    }
    if (command.verb == "press") {
        // Set only once a button was found and clicked. It tells nothing about what the click
        // achieved.
        bool pressed = false;
        (void)host.callInPanel(host.shownPanel(), [&](PDEPanel& panel) {
            if (auto button = findButton(panel.panelView(), rest)) {
                button->performClick(nullptr);
                pressed = true;
            }
        });
        if (!pressed) {
            error = "the shown panel has no button \"" + rest + "\"";
        }
        return pressed;
    }
    if (command.verb == "png") {
        std::error_code ignored;
        // An error here is not reported by itself; a folder that cannot be used shows up below as
        // "cannot write".
        std::filesystem::create_directories(rest, ignored);
        // Stops at the first panel that fails; files written for earlier panels stay, and their
        // paths have been printed.
        for (std::size_t i = 0; i < host.panels().size(); ++i) {
            std::shared_ptr<NSView> view;
            (void)host.callInPanel(i, [&](PDEPanel& panel) { view = panel.panelView(); });
            const std::string path =
                rest + "/" + fileStem(i, host.panels()[i]->panelName()) + ".png";
            if (!view) {
                error = "panel " + std::to_string(i + 1) + " has no view";
                return false;
            }
            if (!writeViewPng(view, path, error)) {
                return false;
            }
            std::printf("%s\n", path.c_str());
        }
        return true;
    }
    if (command.verb == "summary") {
        for (std::size_t i = 0; i < host.panels().size(); ++i) {
            const auto& panel = host.panels()[i];
            std::optional<PropertyListDictionary> summary;
            (void)host.callInPanel(i, [&](PDEPanel& p) { summary = p.summaryInfo(); });
            // A panel without a summary yields an empty dictionary and so prints nothing; a value
            // that is not a string prints as empty text.
            for (const auto& [title, value] : summary.value_or(PropertyListDictionary())) {
                std::printf("%s: %s = %s\n", panel->panelName().c_str(), title.c_str(),
                            value.string() != nullptr ? value.string()->c_str() : "");
            }
        }
        return true;
    }
    if (command.verb == "help") {
        std::printf("%s\n", host.shouldShowHelp() ? "host help" : "panel help");
        return true;
    }
    if (command.verb == "options") {
        std::printf("%s\n", host.jobOptions().c_str());
        return true;
    }
    if (command.verb == "print") {
        // The file name ends at the first blank, while the title may contain blanks: "print a.pdf
        // My Job" prints a.pdf as "My Job". Without a title the file name is used.
        auto [file, title] = splitWord(rest);
        const int job = host.print(file, title.empty() ? file : title, &error);
        if (job <= 0) {
            return false;
        }
        std::printf("job %d\n", job);
        return true;
    }
    if (command.verb == "command") {
        const PMStatus status =
            PMPrinterSendCommand(*callback.PMPrinter(), unescapeLines(rest), "pdehost command");
        if (status != kPMNoError) {
            error =
                "the command job is refused (status " + std::to_string(statusNumber(status)) + ")";
            return false;
        }
        return true;
    }
    if (command.verb == "ppd") {
        // The null specifier matches any, so the first attribute of that keyword is shown. A
        // missing one prints "(none)" and still counts as success, so a script goes on.
        const ppd_attr_t* attr = ppdFindAttr(callback.ppdFile(), rest.c_str(), nullptr);
        std::printf("%s: %s\n", rest.c_str(),
                    attr != nullptr && attr->value != nullptr ? attr->value : "(none)");
        return true;
    }
    if (command.verb == "marked") {
        const ppd_choice_t* choice = ppdFindMarkedChoice(callback.ppdFile(), rest.c_str());
        std::printf("%s=%s\n", rest.c_str(), choice != nullptr ? choice->choice : "(none)");
        return true;
    }
    if (command.verb == "reopen") {
        // Destroys the objects that host and callback refer to, so nothing after this call may use
        // them.
        return openDialog(dialog, error);
    }
    error = "unknown command \"" + command.verb + "\"";
    return false;
}

// The command lines of a script file: blank lines and lines starting with "#" left out.
bool readScript(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Parsed here only to filter: leading blanks are skipped, so an indented "#" line is left
        // out too. The line is stored unchanged and parsed again when it runs.
        const Command command = parseCommand(line);
        if (!command.verb.empty() && command.verb.front() != '#') {
            lines.push_back(line);
        }
    }
    // Reaching the end of the file also ends the loop, so only bad(), a real read error, counts as
    // failure.
    return !in.bad();
}

} // namespace

// With "-f script queue plugin panels", first becomes 3: the queue is argument 3, the plug-in 4,
// and commands start at 5. Without "-f" they are 1, 2 and 3.
int pdeHostMain(int argc, char** argv) {
    loadLogLevel();
    std::vector<std::string> lines;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-f") == 0) {
        if (!readScript(argv[2], lines)) {
            std::fprintf(stderr, "pdehost: cannot read the script %s\n", argv[2]);
            return 1;
        }
        first = 3;
    }
    if (argc - first < 2) {
        std::fputs(kPdeHostUsage, stderr);
        return 1;
    }
    Dialog dialog;
    dialog.queue = argv[first];
    std::string error;
    dialog.plugin = PluginBundle::load(argv[first + 1], &error);
    if (!dialog.plugin || !openDialog(dialog, error)) {
        std::fprintf(stderr, "pdehost: %s\n", error.c_str());
        return 1;
    }
    // Appended after the script's lines, so the script runs first and commands given as arguments
    // continue in the same dialog.
    for (int i = first + 2; i < argc; ++i) {
        lines.emplace_back(argv[i]);
    }
    // Commands share one dialog and build on each other's settings, so the first failure ends the
    // run.
    for (const std::string& line : lines) {
        const Command command = parseCommand(line);
        if (command.verb.empty()) {
            continue;
        }
        if (!runCommand(dialog, command, error)) {
            std::fprintf(stderr, "pdehost: %s: %s\n", line.c_str(), error.c_str());
            return 1;
        }
        // Pushes out each answer before the next command runs, so a reader of a pipe sees it and
        // it precedes a later error message.
        std::fflush(stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace qz

#pragma GCC diagnostic pop
