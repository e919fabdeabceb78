#pragma once
// The private office profiles of one program instance. Each role (the
// headless automation instance, the edit instance) has numbered slots; a
// program takes the first slot nobody holds and keeps it while it runs. A
// slot's profile folder and pipe name never change, so an office that a
// killed program left behind is found again by its slot. Everything lies in
// the user's own folders: the slot locks and the office logs in
// <state>/office, the profiles in <cache>/office, so that no other user can
// take a slot or reach a profile.

#include <functional>
#include <string>

class OfficeProfile {
public:
    // Takes the first free slot of role. base "" = the user's folders
    // (ProgramFiles::userStateFolder and userCacheFolder); otherwise locks
    // and profiles both lie below base/office. Throws OleException when
    // every slot is held.
    explicit OfficeProfile(const std::string& role, const std::string& base = {});
    ~OfficeProfile();
    OfficeProfile(OfficeProfile&& other) noexcept;
    OfficeProfile& operator=(OfficeProfile&&) = delete;
    OfficeProfile(const OfficeProfile&) = delete;
    OfficeProfile& operator=(const OfficeProfile&) = delete;

    // <cache>/office/<role><slot>, absolute.
    const std::string& folder() const { return folder_; }
    // The folder as the office's -env:UserInstallation URL.
    std::string installationUrl() const;
    // The name of the office's listening pipe for this slot.
    const std::string& pipeName() const { return pipeName_; }
    // Where the office's output goes: <state>/office/<role><slot>.log.
    const std::string& logPath() const { return logPath_; }
    int slot() const { return slot_; }

    // Every slot of role below base that no running program holds, with
    // its profile's installation URL and pipe name; the slot is held while
    // visit runs.
    static void forEachFreeSlot(const std::string& role, const std::string& base,
                                const std::function<void(const std::string& installationUrl,
                                                         const std::string& pipe)>& visit);

private:
    OfficeProfile() = default;
    bool take(const std::string& role, int slot);

    std::string folder_;
    std::string pipeName_;
    std::string logPath_;
    int slot_ = -1;
    int lockFd_ = -1;
};

// A path as a file:// URL with its special characters encoded.
std::string fileUrl(const std::string& path);
