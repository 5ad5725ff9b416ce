// Global shaders: one instance of each shader class, found through the global shader map. The CPU RHI's
// shaders are functions (see FRHIPixelShader), so a shader class only names its RHI shader.
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

#include <mutex>
#include <type_traits>

// Both getters answer null unless overridden, so a caller can ask a shader for either stage and
// test the result.
class RENDERCORE_API FShader
{
public:
	virtual ~FShader() = default;
	virtual FRHIVertexShader* GetRHIVertexShader() const { return nullptr; }
	virtual FRHIPixelShader* GetRHIPixelShader() const { return nullptr; }
};

class RENDERCORE_API FGlobalShader : public FShader
{
};

// Shader permutations: a shader class declares its dimensions (class FDim : SHADER_PERMUTATION_INT("NAME", N);)
// and a domain over them; the map holds one instance per permutation.
template <typename InType, int32 InCount>
class TShaderPermutationInt
{
public:
	using Type = InType;
	static constexpr int32 PermutationCount = InCount;
};
// Expands to a base class and an empty body, which is why a use needs just a closing semicolon.
// The define name is dropped; dimensions are told apart by their C++ type.
#define SHADER_PERMUTATION_INT(InDefineName, Count) public TShaderPermutationInt<int32, Count> {}
#define SHADER_PERMUTATION_BOOL(InDefineName) public TShaderPermutationInt<bool, 2> {}

// Holds one value per dimension and turns the combination into a single index, which the shader
// map uses to pick an instance.
template <typename... DimensionTypes>
class TShaderPermutationDomain
{
public:
	// The leading 1 gives a domain without dimensions exactly one permutation.
	static constexpr int32 PermutationCount = (1 * ... * DimensionTypes::PermutationCount);
	// The value is stored unchecked and must lie from 0 to the dimension's count minus one, or the
	// id could match another permutation or fall outside the map's arrays.
	template <typename DimensionType>
	void Set(typename DimensionType::Type Value) { Values[IndexOf<DimensionType>()] = int32(Value); }
	template <typename DimensionType>
	typename DimensionType::Type Get() const { return typename DimensionType::Type(Values[IndexOf<DimensionType>()]); }
	int32 ToDimensionValueId() const
	{
		// Mixed radix with the first dimension varying fastest. With counts 3 and 2, the values 2
		// and 1 give 2 * 1 + 1 * 3 = 5, the last of six ids.
		int32 Id = 0, Scale = 1, I = 0;
		((Id += Values[I] * Scale, Scale *= DimensionTypes::PermutationCount, ++I), ...);
		return Id;
	}

private:
	template <typename DimensionType>
	static constexpr int32 IndexOf()
	{
		// Walks the pack and notes the position of the matching type, so the second of three
		// dimensions gives 1. DimensionType must belong to the domain, as Found otherwise stays
		// -1.
		int32 Index = 0, Found = -1;
		((std::is_same_v<DimensionType, DimensionTypes> ? (Found = Index, ++Index) : ++Index), ...);
		return Found;
	}
	// An array cannot have zero length, so an empty domain keeps one spare slot. Values start at
	// zero, which makes a default domain permutation 0.
	int32 Values[sizeof...(DimensionTypes) > 0 ? sizeof...(DimensionTypes) : 1] = {};
};

// Has no data members: the instances are static locals of the getters, so they do not belong to a
// particular map object.
class FGlobalShaderMap
{
public:
	template <typename ShaderType>
	ShaderType* GetShader() const
	{
		static ShaderType Instance;
		return &Instance;
	}
	// The instance of one permutation (shader classes with a permutation domain take it in their constructor).
	template <typename ShaderType>
	ShaderType* GetShader(const typename ShaderType::FPermutationDomain& PermutationVector) const
	{
		static ShaderType* Instances[ShaderType::FPermutationDomain::PermutationCount] = {};
		static std::once_flag Once[ShaderType::FPermutationDomain::PermutationCount];
		const int32 Id = PermutationVector.ToDimensionValueId();
		// Each permutation has its own flag, so threads racing for the same one get a single
		// construction. The instance is not deleted afterwards, and its pointer stays valid.
		std::call_once(Once[Id], [&] { Instances[Id] = new ShaderType(PermutationVector); });
		return Instances[Id];
	}
};

RENDERCORE_API FGlobalShaderMap* GetGlobalShaderMap(ERHIFeatureLevel::Type FeatureLevel);
RENDERCORE_API FGlobalShaderMap* GetGlobalShaderMap(EShaderPlatform Platform);

// A plain pointer without ownership. The stage getters accept a null shader, whereas the arrow and
// star operators require a valid one.
template <typename ShaderType>
class TShaderRef
{
public:
	TShaderRef() = default;
	explicit TShaderRef(ShaderType* InShader) : Shader(InShader) {}
	// Takes part only where the pointer types convert, so a reference to a derived shader can
	// become one to its base but not the reverse.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ShaderType*>>>
	TShaderRef(const TShaderRef<OtherType>& Other) : Shader(Other.GetShader()) {}

	ShaderType* GetShader() const { return Shader; }
	ShaderType* operator->() const { return Shader; }
	ShaderType& operator*() const { return *Shader; }
	bool IsValid() const { return Shader != nullptr; }
	FRHIVertexShader* GetVertexShader() const { return Shader ? Shader->GetRHIVertexShader() : nullptr; }
	FRHIPixelShader* GetPixelShader() const { return Shader ? Shader->GetRHIPixelShader() : nullptr; }

private:
	ShaderType* Shader = nullptr;
};

template <typename ShaderType>
class TShaderMapRef : public TShaderRef<ShaderType>
{
public:
	explicit TShaderMapRef(const FGlobalShaderMap* Map) : TShaderRef<ShaderType>(Map->template GetShader<ShaderType>()) {}
	template <typename PermutationDomainType>
	TShaderMapRef(const FGlobalShaderMap* Map, const PermutationDomainType& PermutationVector)
		: TShaderRef<ShaderType>(Map->template GetShader<ShaderType>(PermutationVector)) {}
};
