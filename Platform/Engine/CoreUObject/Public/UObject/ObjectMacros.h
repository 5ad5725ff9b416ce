// The reflection macros. The header tool reads them; to the compiler most of them are empty.
#pragma once

#include "CoreTypes.h"

// Supplies the markup macros and flag sets that reflected types are declared with. The annotation
// macros expand to nothing, so their arguments never reach the compiler, while GENERATED_BODY
// expands to the name of another macro that must already be defined for that spot. The flag enums
// are bit masks that reflection objects store and test, and the function macros declare native
// thunks with the signature of FNativeFuncPtr.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UPARAM(...)
#define UMETA(...)
#define UINTERFACE(...)

// Pasting with ## suppresses expansion of its operands, so the outer macro expands CURRENT_FILE_ID
// and __LINE__ first. Calling this one directly would paste those two names literally.
#define BODY_MACRO_COMBINE_INNER(A, B, C, D) A##B##C##D
#define BODY_MACRO_COMBINE(A, B, C, D) BODY_MACRO_COMBINE_INNER(A, B, C, D)
#define GENERATED_BODY(...) BODY_MACRO_COMBINE(CURRENT_FILE_ID, _, __LINE__, _GENERATED_BODY)
#define GENERATED_UCLASS_BODY(...) GENERATED_BODY()
#define GENERATED_USTRUCT_BODY(...) GENERATED_BODY()

class UObject;
struct FFrame;
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* const Result);
#define DECLARE_FUNCTION(Func) static void Func(UObject* Context, FFrame& Stack, void* const RESULT_PARAM)
// Leaves out static, which C++ forbids on a member's definition outside its class; Func can
// therefore be a qualified name.
#define DEFINE_FUNCTION(Func) void Func(UObject* Context, FFrame& Stack, void* const RESULT_PARAM)

enum EObjectFlags : uint32
{
	RF_NoFlags = 0,
	RF_Public = 1u << 0,
	RF_Standalone = 1u << 1,
	RF_MarkAsNative = 1u << 2,
	RF_Transactional = 1u << 3,
	RF_ClassDefaultObject = 1u << 4,
	RF_ArchetypeObject = 1u << 5,
	RF_Transient = 1u << 6,
	RF_MarkAsRootSet = 1u << 7,
	RF_DefaultSubObject = 1u << 17,
	RF_BeginDestroyed = 1u << 15,
	RF_FinishDestroyed = 1u << 16,
};
// The built-in operator would yield an integer, which does not convert back to the enum
// implicitly. RF_ClassDefaultObject | RF_ArchetypeObject gives 0x10 | 0x20 = 0x30, still typed
// EObjectFlags.
inline EObjectFlags operator|(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) | uint32(B)); }
inline EObjectFlags operator&(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) & uint32(B)); }

enum EClassFlags : uint32
{
	CLASS_None = 0,
	CLASS_Abstract = 0x1,
	CLASS_DefaultConfig = 0x2,
	CLASS_Config = 0x4,
	CLASS_Transient = 0x8,
	CLASS_Native = 0x80,
	CLASS_NoExport = 0x100,
	CLASS_NotPlaceable = 0x200,
	CLASS_PerObjectConfig = 0x400,
	CLASS_EditInlineNew = 0x1000,
	CLASS_Interface = 0x4000,
	CLASS_Const = 0x10000,
	CLASS_MinimalAPI = 0x80000,
	CLASS_RequiredAPI = 0x100000,
	CLASS_Intrinsic = 0x10000000,
	CLASS_Constructed = 0x20000000,
};
// There is no matching operator& here, so masking class flags yields a plain integer: fine for
// comparing, but a cast is needed to store it as EClassFlags.
inline EClassFlags operator|(EClassFlags A, EClassFlags B) { return EClassFlags(uint32(A) | uint32(B)); }

enum EFunctionFlags : uint32
{
	FUNC_None = 0,
	FUNC_Final = 0x00000001,
	FUNC_BlueprintAuthorityOnly = 0x00000004,
	FUNC_BlueprintCosmetic = 0x00000008,
	FUNC_Net = 0x00000040,
	FUNC_Exec = 0x00000200,
	FUNC_Native = 0x00000400,
	FUNC_Event = 0x00000800,
	FUNC_Static = 0x00002000,
	FUNC_MulticastDelegate = 0x00004000,
	FUNC_Public = 0x00020000,
	FUNC_Private = 0x00040000,
	FUNC_Protected = 0x00080000,
	FUNC_Delegate = 0x00100000,
	FUNC_HasOutParms = 0x00400000,
	FUNC_HasDefaults = 0x00800000,
	FUNC_BlueprintCallable = 0x04000000,
	FUNC_BlueprintEvent = 0x08000000,
	FUNC_BlueprintPure = 0x10000000,
	FUNC_Const = 0x40000000,
};
inline EFunctionFlags operator|(EFunctionFlags A, EFunctionFlags B) { return EFunctionFlags(uint32(A) | uint32(B)); }

// Needs 64 bits: CPF_BlueprintCallable is bit 32, so passing these flags through a uint32 would
// turn it into zero.
enum EPropertyFlags : uint64
{
	CPF_None = 0,
	CPF_Edit = 0x0000000000000001ull,
	CPF_ConstParm = 0x0000000000000002ull,
	CPF_BlueprintVisible = 0x0000000000000004ull,
	CPF_ExportObject = 0x0000000000000008ull,
	CPF_BlueprintReadOnly = 0x0000000000000010ull,
	CPF_Net = 0x0000000000000020ull,
	CPF_EditFixedSize = 0x0000000000000040ull,
	CPF_Parm = 0x0000000000000080ull,
	CPF_OutParm = 0x0000000000000100ull,
	CPF_ZeroConstructor = 0x0000000000000200ull,
	CPF_ReturnParm = 0x0000000000000400ull,
	CPF_DisableEditOnTemplate = 0x0000000000000800ull,
	CPF_Transient = 0x0000000000002000ull,
	CPF_Config = 0x0000000000004000ull,
	CPF_DisableEditOnInstance = 0x0000000000010000ull,
	CPF_EditConst = 0x0000000000020000ull,
	CPF_GlobalConfig = 0x0000000000040000ull,
	CPF_InstancedReference = 0x0000000000080000ull,
	CPF_ReferenceParm = 0x0000000008000000ull,
	CPF_BlueprintAssignable = 0x0000000010000000ull,
	CPF_BlueprintCallable = 0x0000000100000000ull,
	CPF_NativeAccessSpecifierPublic = 0x0010000000000000ull,
	CPF_NativeAccessSpecifierProtected = 0x0020000000000000ull,
	CPF_NativeAccessSpecifierPrivate = 0x0040000000000000ull,
};
inline EPropertyFlags operator|(EPropertyFlags A, EPropertyFlags B) { return EPropertyFlags(uint64(A) | uint64(B)); }
inline EPropertyFlags operator&(EPropertyFlags A, EPropertyFlags B) { return EPropertyFlags(uint64(A) & uint64(B)); }

enum EStructFlags : uint32 { STRUCT_NoFlags = 0, STRUCT_Native = 0x1, STRUCT_BlueprintType = 0x2 };

#ifndef COREUOBJECT_API
#define COREUOBJECT_API
#endif
