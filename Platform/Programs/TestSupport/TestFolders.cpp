/*
 * Constructors set up a folder or a file-system fault and destructors undo it, so an object's
 * scope bounds the fault. A refused mount does not throw: bMounted stays false, Why keeps the
 * system's text, and the shared base destructor then unmounts nothing.
 */
#include "TestFolders.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>
#include <vector>

FScratchFolder::FScratchFolder(const std::string& Prefix)
{
	std::string Template = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
	// mkdtemp writes the chosen name over the six X's in place, so it needs a writable,
	// NUL-terminated copy.
	std::vector<char> Buffer(Template.begin(), Template.end());
	Buffer.push_back('\0');
	if (!::mkdtemp(Buffer.data())) throw std::runtime_error("cannot make a folder under " + std::filesystem::temp_directory_path().string());
	Folder = Buffer.data();
}

FScratchFolder::~FScratchFolder()
{
	// Tests may leave folders without write permission behind: give it back so that everything goes.
	std::error_code Ignored;
	std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ignored);
	// The iterator opens a directory on the increment after its visit, so rights added in the body
	// come in time for the descent.
	for (auto It = std::filesystem::recursive_directory_iterator(Folder, Ignored); !Ignored && It != std::filesystem::recursive_directory_iterator();
		 It.increment(Ignored))
	{
		if (It->is_directory(Ignored) && !It->is_symlink(Ignored))
		{
			std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ignored);
		}
	}
	std::filesystem::remove_all(Folder, Ignored);
}

FScopedMount::~FScopedMount()
{
	if (bMounted) ::umount2(Folder.string().c_str(), MNT_DETACH);
}

FReadOnlyMount::FReadOnlyMount(const std::filesystem::path& InFolder) : FScopedMount(InFolder)
{
	const std::string Path = Folder.string();
	// Two calls, because the kernel ignores MS_RDONLY while making a bind mount and applies it on
	// a remount.
	if (::mount(Path.c_str(), Path.c_str(), nullptr, MS_BIND, nullptr) != 0)
	{
		Why = std::string("bind mount refused: ") + std::strerror(errno);
		return;
	}
	if (::mount(nullptr, Path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
	{
		// Built before the unmount, which may overwrite errno.
		Why = std::string("read-only remount refused: ") + std::strerror(errno);
		::umount2(Path.c_str(), MNT_DETACH);
		return;
	}
	bMounted = true;
}

FFullDiskMount::FFullDiskMount(const std::filesystem::path& InFolder) : FScopedMount(InFolder)
{
	const std::string Path = Folder.string();
	if (::mount("zorva-full", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
	{
		Why = std::string("tmpfs mount refused: ") + std::strerror(errno);
		return;
	}
	// Set before the filling, so that the destructor unmounts even when the filler cannot be
	// opened.
	bMounted = true;
	// Filled up to the last byte the disk gives.
	const int Fd = ::open((Folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (Fd < 0) return;
	const std::vector<char> Block(4096, 'x');
	// A refused write halves the size, 4096, 2048 and so on down to 1, and 0 ends the loop.
	for (size_t Size = Block.size(); Size > 0;)
	{
		if (::write(Fd, Block.data(), Size) < 0) Size /= 2;
	}
	::close(Fd);
}

FScopedFileSizeLimit::FScopedFileSizeLimit(rlim_t Bytes)
{
	if (::getrlimit(RLIMIT_FSIZE, &Previous) != 0) return;
	// Ignored before the limit applies, since the default action of SIGXFSZ ends the process.
	PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
	// Only the soft limit: lowering the hard one could not be undone without privileges.
	rlimit Limit{Bytes, Previous.rlim_max};
	bSet = ::setrlimit(RLIMIT_FSIZE, &Limit) == 0;
}

FScopedFileSizeLimit::~FScopedFileSizeLimit()
{
	if (bSet) ::setrlimit(RLIMIT_FSIZE, &Previous);
	std::signal(SIGXFSZ, PreviousHandler);
}
