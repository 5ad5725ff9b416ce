// Folders for tests, and the file-system faults tests put them in.
// - FScratchFolder: a fresh folder of a test's own under the platform's temporary folder; its name is unique on
//   the machine, so that two runs of the suite (or two tests at once) never share files. Removed with everything
//   in it when the object goes.
// - FReadOnlyMount: a folder bind-mounted read-only onto itself, as a read-only disk. Needs the right to mount
//   (root in a mount namespace that allows it); IsMounted says whether it worked and Reason why not.
// - FFullDiskMount: a small memory file system mounted on a folder and filled up, as a full disk. Needs the right
//   to mount, like FReadOnlyMount.
// - FScopedFileSizeLimit: the process may write files of at most the given size, as on a full disk; writes beyond
//   it fail with EFBIG (SIGXFSZ is ignored meanwhile). The limit and the signal's handling are restored after.
#pragma once

#include <filesystem>
#include <string>
#include <sys/resource.h>

class FScratchFolder
{
public:
	explicit FScratchFolder(const std::string& Prefix);
	~FScratchFolder();
	FScratchFolder(const FScratchFolder&) = delete;
	FScratchFolder& operator=(const FScratchFolder&) = delete;

	const std::filesystem::path& Path() const { return Folder; }
	std::string String() const { return Folder.string(); }

private:
	std::filesystem::path Folder;
};

// A mount on a folder of a test's own, undone when the object goes.
class FScopedMount
{
public:
	FScopedMount(const FScopedMount&) = delete;
	FScopedMount& operator=(const FScopedMount&) = delete;

	bool IsMounted() const { return bMounted; }
	const std::string& Reason() const { return Why; }

protected:
	explicit FScopedMount(const std::filesystem::path& InFolder) : Folder(InFolder) {}
	~FScopedMount();

	std::filesystem::path Folder;
	bool bMounted = false;
	std::string Why;
};

class FReadOnlyMount : public FScopedMount
{
public:
	explicit FReadOnlyMount(const std::filesystem::path& InFolder);
};

class FFullDiskMount : public FScopedMount
{
public:
	explicit FFullDiskMount(const std::filesystem::path& InFolder);
};

class FScopedFileSizeLimit
{
public:
	explicit FScopedFileSizeLimit(rlim_t Bytes);
	~FScopedFileSizeLimit();
	FScopedFileSizeLimit(const FScopedFileSizeLimit&) = delete;
	FScopedFileSizeLimit& operator=(const FScopedFileSizeLimit&) = delete;

	bool IsSet() const { return bSet; }

private:
	rlimit Previous{};
	void (*PreviousHandler)(int) = nullptr;
	bool bSet = false;
};
