// Open and save panels: the folder they start in, the allowed file types, files only, single
// selection, the name field; the chosen paths after OK. Headless: the presentation hook (a
// test's scripted answer) chooses, else the panel is cancelled.
#pragma once

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSSavePanel : public NSPanel {
public:
    NSSavePanel();
    static std::shared_ptr<NSSavePanel> savePanel();
    std::string className() const override { return "NSSavePanel"; }
    // Whether this is an open panel.
    virtual bool isOpenPanel() const { return false; }

    // The folder the panel starts in ("" for the last one used).
    const std::string& directoryURL() const { return directory_; }
    void setDirectoryURL(std::string path) { directory_ = std::move(path); }
    // File name extensions the panel offers (empty: any).
    const std::vector<std::string>& allowedFileTypes() const { return allowedTypes_; }
    void setAllowedFileTypes(std::vector<std::string> types) { allowedTypes_ = std::move(types); }
    const std::string& nameFieldStringValue() const { return nameField_; }
    void setNameFieldStringValue(std::string name) { nameField_ = std::move(name); }
    bool canCreateDirectories() const { return canCreateDirectories_; }
    void setCanCreateDirectories(bool can) { canCreateDirectories_ = can; }
    const std::string& message() const { return message_; }
    void setMessage(std::string text) { message_ = std::move(text); }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string text) { prompt_ = std::move(text); }
    // Whether the path's extension is allowed (always true without allowed types).
    bool isAllowedPath(const std::string& path) const;

    // The chosen file (the first when several); "" before an OK.
    std::string URL() const { return urls_.empty() ? std::string() : urls_.front(); }
    const std::vector<std::string>& URLs() const { return urls_; }
    // Sets the chosen paths (the presentation hook's answer).
    void setChosenURLs(std::vector<std::string> paths) { urls_ = std::move(paths); }

    // Shows the panel; answers NSModalResponseOK with the chosen paths or
    // NSModalResponseCancel.
    NSModalResponse runModal();
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window,
                                  std::function<void(NSModalResponse)> completionHandler);

private:
    std::string directory_;
    std::vector<std::string> allowedTypes_;
    std::string nameField_;
    bool canCreateDirectories_ = true;
    std::string message_;
    std::string prompt_;
    std::vector<std::string> urls_;
};

class NSOpenPanel : public NSSavePanel {
public:
    NSOpenPanel() = default;
    static std::shared_ptr<NSOpenPanel> openPanel();
    std::string className() const override { return "NSOpenPanel"; }
    bool isOpenPanel() const override { return true; }

    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool can) { canChooseFiles_ = can; }
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool can) { canChooseDirectories_ = can; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }

private:
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultiple_ = false;
};

} // namespace platform
