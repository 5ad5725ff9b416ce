// Global shaders: one instance of each shader class, found through the global shader map. The CPU RHI's
// shaders are functions (see FRHIPixelShader), so a shader class only names its RHI shader.
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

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

class FGlobalShaderMap
{
public:
	template <typename ShaderType>
	ShaderType* GetShader() const
	{
		static ShaderType Instance;
		return &Instance;
	}
};

RENDERCORE_API FGlobalShaderMap* GetGlobalShaderMap(ERHIFeatureLevel::Type FeatureLevel);

template <typename ShaderType>
class TShaderRef
{
public:
	TShaderRef() = default;
	explicit TShaderRef(ShaderType* InShader) : Shader(InShader) {}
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
};
