// The machine's capture devices through Video4Linux: each /dev/video* node whose driver captures video is a
// device; its card name is the friendly name, its node path the symbolic link, and every pixel format, frame
// size and frame interval it lists is a native media type.
#include "CaptureDevice.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace
{
int Ioctl(int Handle, unsigned long Request, void* Argument)
{
	int Result;
	do
	{
		Result = ::ioctl(Handle, Request, Argument);
	} while (Result < 0 && errno == EINTR);
	return Result;
}

bool CapturesVideo(const v4l2_capability& Caps)
{
	const uint32 DeviceCaps = (Caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? Caps.device_caps : Caps.capabilities;
	return (DeviceCaps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

// Intervals of one size: discrete ones as listed, a range by its shortest interval (the fastest rate).
void AddTypesForSize(int Handle, uint32 PixelFormat, uint32 Width, uint32 Height, TArray<FMFVirtualVideoType>& Types)
{
	FMFVirtualVideoType Type;
	Type.Subtype = MFMediaSubtypeFromCode(PixelFormat);
	Type.Width = Width;
	Type.Height = Height;
	bool bAnyInterval = false;
	v4l2_frmivalenum Interval = {};
	Interval.pixel_format = PixelFormat;
	Interval.width = Width;
	Interval.height = Height;
	for (Interval.index = 0; Ioctl(Handle, VIDIOC_ENUM_FRAMEINTERVALS, &Interval) == 0; ++Interval.index)
	{
		const v4l2_fract Fraction = Interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? Interval.discrete : Interval.stepwise.min;
		// An interval of n/d seconds is a rate of d/n frames per second.
		Type.FrameRateNumerator = Fraction.denominator;
		Type.FrameRateDenominator = Fraction.numerator;
		Type.bHasFrameRate = true;
		Types.Add(Type);
		bAnyInterval = true;
		if (Interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
	}
	if (!bAnyInterval)
	{
		Type.bHasFrameRate = false;
		Types.Add(Type);
	}
}

TArray<FMFVirtualVideoType> ReadNativeTypes(int Handle)
{
	TArray<FMFVirtualVideoType> Types;
	v4l2_fmtdesc Format = {};
	Format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	for (Format.index = 0; Ioctl(Handle, VIDIOC_ENUM_FMT, &Format) == 0; ++Format.index)
	{
		v4l2_frmsizeenum Size = {};
		Size.pixel_format = Format.pixelformat;
		bool bAnySize = false;
		for (Size.index = 0; Ioctl(Handle, VIDIOC_ENUM_FRAMESIZES, &Size) == 0; ++Size.index)
		{
			bAnySize = true;
			if (Size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
			{
				AddTypesForSize(Handle, Format.pixelformat, Size.discrete.width, Size.discrete.height, Types);
			}
			else
			{
				// A range of sizes: its largest, which is what a capture program asks for first.
				AddTypesForSize(Handle, Format.pixelformat, Size.stepwise.max_width, Size.stepwise.max_height, Types);
				break;
			}
		}
		if (!bAnySize)
		{
			FMFVirtualVideoType Type;
			Type.Subtype = MFMediaSubtypeFromCode(Format.pixelformat);
			Type.bHasFrameSize = false;
			Type.bHasFrameRate = false;
			Types.Add(Type);
		}
	}
	return Types;
}
} // namespace

TArray<FCaptureDeviceDescription> EnumerateVideo4LinuxDevices()
{
	std::vector<std::string> Nodes;
	if (DIR* Dev = ::opendir("/dev"))
	{
		while (dirent* Entry = ::readdir(Dev))
		{
			const std::string Name = Entry->d_name;
			if (Name.rfind("video", 0) == 0 && Name.size() > 5) Nodes.push_back("/dev/" + Name);
		}
		::closedir(Dev);
	}
	std::sort(Nodes.begin(), Nodes.end(), [](const std::string& A, const std::string& B) {
		return A.size() != B.size() ? A.size() < B.size() : A < B;
	});

	TArray<FCaptureDeviceDescription> Devices;
	for (const std::string& Node : Nodes)
	{
		const int Handle = ::open(Node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		if (Handle < 0) continue;
		v4l2_capability Caps = {};
		if (Ioctl(Handle, VIDIOC_QUERYCAP, &Caps) == 0 && CapturesVideo(Caps))
		{
			FCaptureDeviceDescription Description;
			Description.Device.FriendlyName = FString(reinterpret_cast<const char*>(Caps.card));
			Description.Device.SymbolicLink = FString(Node.c_str());
			Description.Device.NativeTypes = ReadNativeTypes(Handle);
			Description.Video4LinuxPath = Description.Device.SymbolicLink;
			Devices.Add(MoveTemp(Description));
		}
		::close(Handle);
	}
	return Devices;
}

int OpenVideo4LinuxDevice(const FString& Path)
{
	const int Handle = ::open(Path.ToUtf8().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (Handle < 0) return -1;
	v4l2_capability Caps = {};
	if (Ioctl(Handle, VIDIOC_QUERYCAP, &Caps) != 0 || !CapturesVideo(Caps))
	{
		::close(Handle);
		return -1;
	}
	return Handle;
}

void CloseVideo4LinuxDevice(int Handle)
{
	if (Handle >= 0) ::close(Handle);
}

HRESULT SetVideo4LinuxFormat(int Handle, const FMFVirtualVideoType& Type)
{
	v4l2_format Format = {};
	Format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (Ioctl(Handle, VIDIOC_G_FMT, &Format) != 0) return E_FAIL;
	Format.fmt.pix.pixelformat = Type.Subtype.Data1;
	if (Type.bHasFrameSize)
	{
		Format.fmt.pix.width = Type.Width;
		Format.fmt.pix.height = Type.Height;
	}
	if (Ioctl(Handle, VIDIOC_S_FMT, &Format) != 0) return errno == EBUSY ? E_ACCESSDENIED : MF_E_INVALIDMEDIATYPE;
	// The driver may adjust what it was asked; anything else than the native type is a refusal.
	if (Format.fmt.pix.pixelformat != Type.Subtype.Data1 ||
		(Type.bHasFrameSize && (Format.fmt.pix.width != Type.Width || Format.fmt.pix.height != Type.Height)))
	{
		return MF_E_INVALIDMEDIATYPE;
	}
	if (Type.bHasFrameRate && Type.FrameRateNumerator > 0)
	{
		v4l2_streamparm Parm = {};
		Parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Parm.parm.capture.timeperframe.numerator = Type.FrameRateDenominator;
		Parm.parm.capture.timeperframe.denominator = Type.FrameRateNumerator;
		// Drivers without frame-rate control keep their own rate; the format still stands.
		Ioctl(Handle, VIDIOC_S_PARM, &Parm);
	}
	return S_OK;
}
