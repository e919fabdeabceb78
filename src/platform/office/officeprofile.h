#pragma once
// The private office profiles of one program instance. Each role (the
// headless automation instance, the edit instance) has numbered slots below
// <home>/office; a program takes the first slot nobody holds and keeps it
// while it runs. A slot's profile folder and pipe name never change, so a
// program started again after a crash takes over the slot and finds any
// office its predecessor left running there.

#include <string>

class OfficeProfile {
public:
    // Takes the first free slot of role below homeFolder ("" = the
    // program's home folder). Throws OleException when every slot is held.
    explicit OfficeProfile(const std::string& role, const std::string& homeFolder = {});
    ~OfficeProfile();
    OfficeProfile(OfficeProfile&& other) noexcept;
    OfficeProfile& operator=(OfficeProfile&&) = delete;
    OfficeProfile(const OfficeProfile&) = delete;
    OfficeProfile& operator=(const OfficeProfile&) = delete;

    // <home>/office/<role><slot>, absolute.
    const std::string& folder() const { return folder_; }
    // The folder as the office's -env:UserInstallation URL.
    std::string installationUrl() const;
    // The name of the office's listening pipe for this slot.
    const std::string& pipeName() const { return pipeName_; }
    int slot() const { return slot_; }

private:
    std::string folder_;
    std::string pipeName_;
    int slot_ = -1;
    int lockFd_ = -1;
};

// A path as a file:// URL with its special characters encoded.
std::string fileUrl(const std::string& path);
