// MFTEnumEx over FFmpeg's H.264 encoders: each one is offered as an encoder transform's activation object with
// its class id, friendly name and accepted input types. Only the video-encoder category with an H.264 output
// (or no output filter) has members here.
#include "FFmpegH264Encoders.h"
#include "InjectedFailures.h"
#include "MFAttributesImpl.h"
#include "mfapi.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
class FMFTransformActivate final : public TMFAttributesImpl<TComObject<IMFActivate>>
{
public:
	// Transforms are not run through activation in the stand-in: the sink writer drives FFmpeg itself.
	HRESULT STDMETHODCALLTYPE ActivateObject(REFIID, void** Object) override
	{
		if (Object) *Object = nullptr;
		return E_NOTIMPL;
	}
	HRESULT STDMETHODCALLTYPE ShutdownObject() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE DetachObject() override { return S_OK; }
};

std::u16string Widen(const std::string& Text)
{
	std::u16string Out;
	Out.reserve(Text.size());
	for (unsigned char C : Text) Out.push_back(char16_t(C));
	return Out;
}

bool MatchesType(const MFT_REGISTER_TYPE_INFO* Filter, const GUID& Major, const GUID& Subtype)
{
	if (!Filter) return true;
	if (Filter->guidMajorType != GUID_NULL && Filter->guidMajorType != Major) return false;
	return Filter->guidSubtype == GUID_NULL || Filter->guidSubtype == Subtype;
}
} // namespace

HRESULT MFTEnumEx(GUID Category, UINT32 Flags, const MFT_REGISTER_TYPE_INFO* InputType,
	const MFT_REGISTER_TYPE_INFO* OutputType, IMFActivate*** Activates, UINT32* NumActivates)
{
	if (!Activates || !NumActivates) return E_POINTER;
	*Activates = nullptr;
	*NumActivates = 0;
	if (TransformEnumInjectsFailure()) return E_FAIL;

	std::vector<const FFFmpegH264Encoder*> Chosen;
	if (Category == MFT_CATEGORY_VIDEO_ENCODER && MatchesType(OutputType, MFMediaType_Video, MFVideoFormat_H264))
	{
		// No flags means synchronous software transforms, as on the platform.
		const UINT32 Kinds = (Flags & (MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT | MFT_ENUM_FLAG_HARDWARE)) ? Flags : MFT_ENUM_FLAG_SYNCMFT;
		for (const FFFmpegH264Encoder& Encoder : GetFFmpegH264Encoders())
		{
			if (Encoder.bHardware ? !(Kinds & MFT_ENUM_FLAG_HARDWARE) : !(Kinds & MFT_ENUM_FLAG_SYNCMFT)) continue;
			bool bTakesInput = !InputType;
			for (const GUID& Subtype : Encoder.InputSubtypes) bTakesInput |= MatchesType(InputType, MFMediaType_Video, Subtype);
			if (bTakesInput) Chosen.push_back(&Encoder);
		}
	}
	if (Chosen.empty()) return S_OK;

	IMFActivate** Array = static_cast<IMFActivate**>(CoTaskMemAlloc(sizeof(IMFActivate*) * Chosen.size()));
	if (!Array) return E_OUTOFMEMORY;
	for (size_t I = 0; I < Chosen.size(); ++I)
	{
		const FFFmpegH264Encoder& Encoder = *Chosen[I];
		FMFTransformActivate* Activate = new FMFTransformActivate();
		Activate->SetGUID(MFT_TRANSFORM_CLSID_Attribute, Encoder.Clsid);
		Activate->SetString(MFT_FRIENDLY_NAME_Attribute, Widen(Encoder.LongName + " (" + Encoder.Name + ")").c_str());
		std::vector<MFT_REGISTER_TYPE_INFO> Inputs;
		for (const GUID& Subtype : Encoder.InputSubtypes) Inputs.push_back({MFMediaType_Video, Subtype});
		Activate->SetBlob(MFT_INPUT_TYPES_Attributes, reinterpret_cast<const UINT8*>(Inputs.data()),
			UINT32(Inputs.size() * sizeof(MFT_REGISTER_TYPE_INFO)));
		const MFT_REGISTER_TYPE_INFO Output{MFMediaType_Video, MFVideoFormat_H264};
		Activate->SetBlob(MFT_OUTPUT_TYPES_Attributes, reinterpret_cast<const UINT8*>(&Output), UINT32(sizeof(Output)));
		if (Encoder.bHardware)
		{
			Activate->SetString(MFT_ENUM_HARDWARE_URL_Attribute, Widen(Encoder.Name).c_str());
		}
		Array[I] = Activate;
	}
	*Activates = Array;
	*NumActivates = UINT32(Chosen.size());
	return S_OK;
}
