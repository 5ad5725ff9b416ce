// One frame of the demo level seen from its player camera, lit (G-buffer, lights, tone curve, into a FloatRGBA
// render target), at 1280 x 720 and 1920 x 1080, against Mesa's software rasteriser (llvmpipe through OSMesa)
// drawing the same triangles with the same lights per pixel (Blinn-Phong, sky and its reflection, filmic curve,
// sRGB) at the same size and thread count, in the same run. Two frames each: the plain lit frame without
// anti-aliasing, and the frame a camera recording asks for (temporal anti-aliasing with a view state, the eye's
// adaptation, the tone-curved picture into a half-float target). For the second, llvmpipe draws the scene into a
// half-float texture and then runs the same temporal pass as a full-screen shader: the 3 x 3 neighbourhood's bounds
// clamp the previous history, which moves towards the current colour and is written out both as the picture and as
// the next history, so both sides do the same work but for the eye's adaptation, which only our side measures (a
// sampled average of the picture: the ratio errs against us). Run it under `taskset -c 0-7` to measure on 8 cores:
// the renderer's pool and llvmpipe both follow the process's CPU set.
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CanvasTypes.h"
#include "DemoScene.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "LaunchEngineLoop.h"
#include "LightSceneProxy.h"
#include "Materials/MaterialRenderProxy.h"
#include "Math/PerspectiveMatrix.h"
#include "Math/TransformMatrix.h"
#include "Modules/ModuleManager.h"
#include "PrimitiveSceneProxy.h"
#include "RenderParallel.h"
#include "RendererInterface.h"
#include "RenderingThread.h"
#include "SceneInterface.h"
#include "SceneView.h"
#include "TextureResource.h"
#include "Engine/StaticMesh.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct FSize { int32 Width, Height; };
constexpr FSize Sizes[] = {{1280, 720}, {1920, 1080}};

// The demo level, paused at one moment, and the player camera's view of it.
struct FDemo
{
	FScopedTestEngine Engine;
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	std::unique_ptr<FDemoScene> Scene;
	FMinimalViewInfo Camera;

	FDemo()
	{
		Scene = std::make_unique<FDemoScene>(World);
		Scene->Tick(1.0);
		FlushRenderingCommands();
		for (TActorIterator<ACameraActor> It(World); It; ++It)
		{
			if ((*It)->GetName() == TEXT("PlayerCamera")) (*It)->GetCameraComponent()->GetCameraView(0.0f, Camera);
		}
	}

	FSceneViewProjectionData Projection(FSize Size) const
	{
		FSceneViewProjectionData Data;
		Data.ViewOrigin = Camera.Location;
		Data.ViewRotationMatrix = FInverseRotationMatrix(Camera.Rotation) *
			FMatrix(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
		// Reversed Z with the far plane at infinity, as the game's views project.
		Data.ProjectionMatrix = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(Camera.FOV) * 0.5, Size.Width, Size.Height, GNearClippingPlane);
		Data.SetViewRectangle(FIntRect(0, 0, Size.Width, Size.Height));
		return Data;
	}
};

FDemo& Demo()
{
	static FDemo D;
	return D;
}

// One frame of the player camera's view into Resource, finished when this returns. With a view state, the
// frame a camera recording renders: temporal anti-aliasing, accumulated in the state, the eye's adaptation and
// the tone-curved picture.
void RenderFrame(FDemo& D, FSize Size, FTextureRenderTargetResource* Resource, FSceneViewStateInterface* State = nullptr)
{
	IRendererModule& Renderer = FModuleManager::Get().LoadModuleChecked<IRendererModule>(TEXT("Renderer"));
	{
		// The plain frame's exposure stays at the bias, as llvmpipe's: the eye's adaptation (a sampled average before
		// the curve) is left out of it. The recording frame adapts, as a camera recording does.
		FEngineShowFlags Flags(ESFIM_Game);
		Flags.SetEyeAdaptation(State != nullptr);
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Resource, D.World->Scene, Flags)
			.SetTime(D.World->GetTime()).SetRealtimeUpdate(true));
		Family.ViewMode = VMI_Lit;
		if (State) Family.SceneCaptureSource = SCS_FinalToneCurveHDR;
		FSceneViewInitOptions Options;
		static_cast<FSceneViewProjectionData&>(Options) = D.Projection(Size);
		Options.ViewFamily = &Family;
		Options.SceneViewStateInterface = State;
		FSceneView* View = new FSceneView(Options);
		Family.Views.Add(View);
		View->AntiAliasingMethod = State ? AAM_TSR : AAM_None;
		View->StartFinalPostprocessSettings(D.Camera.Location);
		View->EndFinalPostprocessSettings(Options);
		FCanvas Canvas(Resource, nullptr, D.World, GMaxRHIFeatureLevel);
		Renderer.BeginRenderingViewFamily(&Canvas, &Family);
	}
	FlushRenderingCommands();
}

UTextureRenderTarget2D* MakeTarget(FSize Size)
{
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	Target->AddToRoot();
	Target->InitCustomFormat(Size.Width, Size.Height, PF_FloatRGBA, false);
	return Target;
}

void BM_SceneRenderer(benchmark::State& State, FSize Size, bool bRecording)
{
	FDemo& D = Demo();
	UTextureRenderTarget2D* Target = MakeTarget(Size);
	FSceneViewStateReference ViewState;
	if (bRecording) ViewState.Allocate(GMaxRHIFeatureLevel);
	for (auto _ : State) RenderFrame(D, Size, Target->GameThread_GetRenderTargetResource(), ViewState.GetReference());
	FlushRenderingCommands();
	ViewState.Destroy();
	Target->RemoveFromRoot();
	State.counters["threads"] = RenderParallel::GetNumWorkers();
}

// The same frame through llvmpipe: world-space triangles with their material inputs, drawn in one pass whose
// fragment shader lights each pixel with the scene's lights as the renderer does.
const char* VertexShader = R"(#version 130
uniform mat4 ViewProjection;
in vec3 Position; in vec3 Normal; in vec3 BaseColor; in vec3 Surface;
out vec3 WorldPosition; out vec3 WorldNormal; out vec3 Base; out vec3 MRS;
void main()
{
	WorldPosition = Position; WorldNormal = Normal; Base = BaseColor; MRS = Surface;
	vec4 Clip = ViewProjection * vec4(Position, 1.0);
	gl_Position = vec4(Clip.x, Clip.y, 2.0 * Clip.z - Clip.w, Clip.w);
}
)";
// The sky where nothing is drawn: one triangle over the whole screen at the cleared depth, so only empty pixels
// pass the depth test; each finds its view ray's height through the inverse of the view-projection.
const char* SkyVertexShader = R"(#version 130
void main()
{
	gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), -1.0, 1.0);
}
)";
const char* SkyFragmentShader = R"(#version 130
uniform mat4 ScreenToWorld;
uniform vec2 Size;
uniform vec3 Zenith, Horizon, Ground;
out vec4 Color;
vec3 Filmic(vec3 X)
{
	X = max(X, 0.0);
	float M = max(X.r, max(X.g, X.b)), Gain = (2.51 * M + 0.03) / (M * (2.43 * M + 0.59) + 0.14);
	return X * (M * Gain > 1.0 ? 1.0 / M : Gain);
}
vec3 ToSRGB(vec3 L) { return mix(L * 12.92, 1.055 * pow(L, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, L)); }
void main()
{
	vec2 Ndc = gl_FragCoord.xy / Size * 2.0 - 1.0;
	vec4 Near = ScreenToWorld * vec4(Ndc, 1.0, 1.0), Far = ScreenToWorld * vec4(Ndc, 0.5, 1.0);
	float Z = normalize(Far.xyz / Far.w - Near.xyz / Near.w).z;
	vec3 Sky = Horizon + (Zenith - Horizon) * sqrt(max(Z, 0.0)) + (Ground - Horizon) * min(1.0, max(-Z, 0.0) * 6.0);
	Color = vec4(ToSRGB(Filmic(Sky)), 1.0);
}
)";
const char* FragmentShader = R"(#version 130
uniform vec3 Eye;
uniform int NumLights;
uniform int Kind[4];
uniform vec3 LightColor[4]; uniform vec3 LowerColor[4]; uniform vec3 LightPosition[4]; uniform vec3 LightDirection[4];
uniform float Radius[4]; uniform float SpecularScale[4];
in vec3 WorldPosition; in vec3 WorldNormal; in vec3 Base; in vec3 MRS;
out vec4 Color;
vec3 Filmic(vec3 X)
{
	X = max(X, 0.0);
	float M = max(X.r, max(X.g, X.b)), Gain = (2.51 * M + 0.03) / (M * (2.43 * M + 0.59) + 0.14);
	return X * (M * Gain > 1.0 ? 1.0 / M : Gain);
}
vec3 Dome(int I, float Z)
{
	vec3 Horizon = 0.5 * (LightColor[I] + dot(LightColor[I], vec3(0.2126, 0.7152, 0.0722)));
	return Horizon + (LightColor[I] - Horizon) * sqrt(max(Z, 0.0)) + (LowerColor[I] - Horizon) * min(1.0, max(-Z, 0.0) * 6.0);
}
vec3 ToSRGB(vec3 L) { return mix(L * 12.92, 1.055 * pow(L, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, L)); }
void main()
{
	vec3 N = normalize(WorldNormal), V = normalize(Eye - WorldPosition);
	float Metal = MRS.x, Rough = clamp(MRS.y, 0.04, 1.0);
	vec3 Diffuse = Base * (1.0 - Metal), SpecularColor = 0.08 * MRS.z * (1.0 - Metal) + Base * Metal;
	float Power = clamp(2.0 / (Rough * Rough * Rough * Rough) - 2.0, 1.0, 4096.0), Norm = (Power + 8.0) * 0.125 * 0.3183099;
	vec3 C = vec3(0.0);
	for (int I = 0; I < NumLights; ++I)
	{
		if (Kind[I] == 2)
		{
			vec3 Sky = mix(LowerColor[I], LightColor[I], N.z * 0.5 + 0.5);
			C += Diffuse * Sky + SpecularColor * mix(Dome(I, reflect(-V, N).z), Sky, Rough * Rough);
			continue;
		}
		vec3 L = -LightDirection[I];
		float Attenuation = 1.0;
		if (Kind[I] == 1)
		{
			vec3 ToLight = LightPosition[I] - WorldPosition;
			float D2 = dot(ToLight, ToLight), D = sqrt(D2);
			if (D >= Radius[I]) continue;
			L = ToLight / D;
			float Window = 1.0 - (D / Radius[I]) * (D / Radius[I]);
			Attenuation = Window * Window / max(D2 * 1e-4, 0.01);
		}
		float NdotL = dot(N, L);
		if (NdotL <= 0.0) continue;
		float NdotH = max(0.0, dot(N, normalize(L + V)));
		C += (Diffuse + SpecularColor * Norm * pow(NdotH, Power) * SpecularScale[I]) * NdotL * LightColor[I] * Attenuation;
	}
	Color = vec4(ToSRGB(Filmic(C)), 1.0);
}
)";

// The temporal pass of the recording frame, over the whole screen: one triangle that covers it.
const char* FullScreenVertexShader = R"(#version 130
void main()
{
	gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)";
const char* TemporalFragmentShader = R"(#version 130
uniform sampler2D Current;
uniform sampler2D History;
uniform float Alpha;
out vec4 Color;
out vec4 NextHistory;
vec3 ToLinear(vec3 C) { return mix(C / 12.92, pow((C + 0.055) / 1.055, vec3(2.4)), step(0.04045, C)); }
void main()
{
	ivec2 P = ivec2(gl_FragCoord.xy), Last = textureSize(Current, 0) - 1;
	vec4 C = texelFetch(Current, P, 0);
	vec3 Lo = C.rgb, Hi = C.rgb;
	for (int DY = -1; DY <= 1; ++DY)
		for (int DX = -1; DX <= 1; ++DX)
		{
			vec3 V = texelFetch(Current, clamp(P + ivec2(DX, DY), ivec2(0), Last), 0).rgb;
			Lo = min(Lo, V);
			Hi = max(Hi, V);
		}
	vec3 Previous = clamp(texelFetch(History, P, 0).rgb, Lo, Hi);
	vec3 Value = Previous + (C.rgb - Previous) * Alpha;
	NextHistory = vec4(Value, 1.0);
	Color = vec4(ToLinear(Value), C.a);
}
)";

GLuint BuildProgram(const char* VertexSource, const char* FragmentSource, std::initializer_list<const char*> Attributes,
	std::initializer_list<const char*> Outputs)
{
	const GLuint Program = glCreateProgram();
	for (const auto& [Kind, Source] : {std::pair{GL_VERTEX_SHADER, VertexSource}, std::pair{GL_FRAGMENT_SHADER, FragmentSource}})
	{
		const GLuint Shader = glCreateShader(Kind);
		glShaderSource(Shader, 1, &Source, nullptr);
		glCompileShader(Shader);
		GLint Ok = 0;
		glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
		if (!Ok)
		{
			char Log[2048];
			glGetShaderInfoLog(Shader, sizeof(Log), nullptr, Log);
			std::fprintf(stderr, "shader: %s\n", Log);
		}
		glAttachShader(Program, Shader);
	}
	GLuint Index = 0;
	for (const char* Name : Attributes) glBindAttribLocation(Program, Index++, Name);
	Index = 0;
	for (const char* Name : Outputs) glBindFragDataLocation(Program, Index++, Name);
	glLinkProgram(Program);
	return Program;
}

GLuint MakeHalfFloatTexture(FSize Size)
{
	GLuint Texture = 0;
	glGenTextures(1, &Texture);
	glBindTexture(GL_TEXTURE_2D, Texture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, Size.Width, Size.Height, 0, GL_RGBA, GL_FLOAT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	return Texture;
}

struct FMesaFrame
{
	OSMesaContext Context = nullptr;
	std::vector<float> Pixels;
	GLuint Program = 0, SkyProgram = 0, Buffer = 0;
	GLsizei NumVertices = 0;
	bool bSky = false;
	// The recording frame's targets: the scene in a half-float texture with its depth, and two histories that
	// take turns being read and written, each written beside the output picture.
	bool bTemporal = false;
	GLuint TemporalProgram = 0, SceneFramebuffer = 0, SceneTexture = 0, SceneDepth = 0, OutputTexture = 0;
	GLuint History[2] = {0, 0}, TemporalFramebuffer[2] = {0, 0};
	int32 Frame = 0;

	FMesaFrame(FDemo& D, FSize Size, bool bInTemporal = false) : bTemporal(bInTemporal)
	{
		Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
		Pixels.resize(size_t(Size.Width) * Size.Height * 4);
		OSMesaMakeCurrent(Context, Pixels.data(), GL_FLOAT, Size.Width, Size.Height);
		Program = BuildProgram(VertexShader, FragmentShader, {"Position", "Normal", "BaseColor", "Surface"}, {"Color"});
		SkyProgram = BuildProgram(SkyVertexShader, SkyFragmentShader, {}, {"Color"});
		glUseProgram(Program);

		// The triangles the renderer draws, in world space, with their material inputs per corner.
		std::vector<float> Vertices;
		FSceneInterface& Scene = *D.World->Scene;
		for (const FPrimitiveSceneProxy* Proxy : Scene.GetPrimitives_RenderThread())
		{
			const FStaticMeshRenderData* Mesh = Proxy->GetMeshData();
			if (!Proxy->IsShown() || !Mesh) continue;
			const FMatrix& LocalToWorld = Proxy->GetLocalToWorld();
			const FMatrix NormalMatrix = LocalToWorld.Inverse().GetTransposed();
			for (int32 S = 0; S < Mesh->Sections.Num(); ++S)
			{
				const FMaterialRenderProxy* Material = Proxy->GetSectionMaterial(S);
				const FMaterialRenderData M = Material ? Material->GetData() : FMaterialRenderData();
				const FStaticMeshRenderData::FSection& Section = Mesh->Sections[S];
				for (uint32 I = 0; I < Section.NumTriangles * 3; ++I)
				{
					const uint32 Index = Mesh->Indices[Section.FirstIndex + I];
					const FVector4 P = LocalToWorld.TransformPosition(Mesh->Positions[Index]);
					const FVector N = NormalMatrix.TransformVector(Mesh->Normals[Index]).GetSafeNormal();
					for (const float F : {float(P.X), float(P.Y), float(P.Z), float(N.X), float(N.Y), float(N.Z), M.BaseColor.R, M.BaseColor.G,
							 M.BaseColor.B, M.Metallic, M.Roughness, M.Specular})
						Vertices.push_back(F);
				}
			}
		}
		NumVertices = GLsizei(Vertices.size() / 12);
		glGenBuffers(1, &Buffer);
		glBindBuffer(GL_ARRAY_BUFFER, Buffer);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Vertices.size() * sizeof(float)), Vertices.data(), GL_STATIC_DRAW);
		for (GLuint I = 0; I < 4; ++I)
		{
			glEnableVertexAttribArray(I);
			glVertexAttribPointer(I, 3, GL_FLOAT, GL_FALSE, 12 * sizeof(float), reinterpret_cast<const void*>(uintptr_t(I * 3 * sizeof(float))));
		}

		// Row vectors on our side, column vectors in GLSL: the same sixteen numbers, untransposed.
		const FMatrix ViewProjection = D.Projection(Size).ComputeViewProjectionMatrix();
		float Matrix[16];
		for (int32 R = 0; R < 4; ++R)
			for (int32 C = 0; C < 4; ++C) Matrix[R * 4 + C] = float(ViewProjection.M[R][C]);
		glUniformMatrix4fv(glGetUniformLocation(Program, "ViewProjection"), 1, GL_FALSE, Matrix);
		glUniform3f(glGetUniformLocation(Program, "Eye"), float(D.Camera.Location.X), float(D.Camera.Location.Y), float(D.Camera.Location.Z));
		int32 Count = 0;
		for (const FLightSceneProxy* Light : Scene.GetLights_RenderThread())
		{
			if (Count == 4) break;
			auto At = [&](const char* Name) { return glGetUniformLocation(Program, (std::string(Name) + "[" + std::to_string(Count) + "]").c_str()); };
			glUniform1i(At("Kind"), int32(Light->Kind));
			glUniform3f(At("LightColor"), Light->Color.R, Light->Color.G, Light->Color.B);
			glUniform3f(At("LowerColor"), Light->LowerColor.R, Light->LowerColor.G, Light->LowerColor.B);
			glUniform3f(At("LightPosition"), float(Light->Position.X), float(Light->Position.Y), float(Light->Position.Z));
			glUniform3f(At("LightDirection"), float(Light->Direction.X), float(Light->Direction.Y), float(Light->Direction.Z));
			glUniform1f(At("Radius"), Light->Radius);
			glUniform1f(At("SpecularScale"), Light->SpecularScale);
			++Count;
		}
		glUniform1i(glGetUniformLocation(Program, "NumLights"), Count);
		for (const FLightSceneProxy* Light : Scene.GetLights_RenderThread())
		{
			if (Light->Kind != ELightKind::Sky || bSky) continue;
			bSky = true;
			glUseProgram(SkyProgram);
			const FMatrix ScreenToWorld = ViewProjection.Inverse();
			for (int32 R = 0; R < 4; ++R)
				for (int32 C = 0; C < 4; ++C) Matrix[R * 4 + C] = float(ScreenToWorld.M[R][C]);
			glUniformMatrix4fv(glGetUniformLocation(SkyProgram, "ScreenToWorld"), 1, GL_FALSE, Matrix);
			glUniform2f(glGetUniformLocation(SkyProgram, "Size"), float(Size.Width), float(Size.Height));
			const FLinearColor Up = Light->Color, Low = Light->LowerColor;
			const float Luma = 0.2126f * Up.R + 0.7152f * Up.G + 0.0722f * Up.B;
			glUniform3f(glGetUniformLocation(SkyProgram, "Zenith"), Up.R, Up.G, Up.B);
			glUniform3f(glGetUniformLocation(SkyProgram, "Horizon"), 0.5f * (Up.R + Luma), 0.5f * (Up.G + Luma), 0.5f * (Up.B + Luma));
			glUniform3f(glGetUniformLocation(SkyProgram, "Ground"), Low.R, Low.G, Low.B);
		}
		glViewport(0, 0, Size.Width, Size.Height);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_GREATER);
		glClearDepth(0.0);
		glClearColor(0, 0, 0, 1);
		if (bTemporal) SetupTemporal(Size);
	}
	~FMesaFrame() { OSMesaDestroyContext(Context); }

	void SetupTemporal(FSize Size)
	{
		SceneTexture = MakeHalfFloatTexture(Size);
		OutputTexture = MakeHalfFloatTexture(Size);
		glGenRenderbuffers(1, &SceneDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, SceneDepth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Size.Width, Size.Height);
		glGenFramebuffers(1, &SceneFramebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, SceneTexture, 0);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, SceneDepth);
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "scene framebuffer incomplete\n");
		for (int32 I = 0; I < 2; ++I) History[I] = MakeHalfFloatTexture(Size);
		glGenFramebuffers(2, TemporalFramebuffer);
		const GLenum Attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
		for (int32 I = 0; I < 2; ++I)
		{
			// Framebuffer I reads history I and writes the other.
			glBindFramebuffer(GL_FRAMEBUFFER, TemporalFramebuffer[I]);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, OutputTexture, 0);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, History[1 - I], 0);
			glDrawBuffers(2, Attachments);
			if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "temporal framebuffer incomplete\n");
		}
		TemporalProgram = BuildProgram(FullScreenVertexShader, TemporalFragmentShader, {}, {"Color", "NextHistory"});
		glUseProgram(TemporalProgram);
		glUniform1i(glGetUniformLocation(TemporalProgram, "Current"), 0);
		glUniform1i(glGetUniformLocation(TemporalProgram, "History"), 1);
		// The weight of a history that has accumulated for a while, as the renderer's after eight frames.
		glUniform1f(glGetUniformLocation(TemporalProgram, "Alpha"), 0.125f);
		glUseProgram(Program);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	void Draw()
	{
		if (bTemporal)
		{
			glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer);
			glUseProgram(Program);
			glEnable(GL_DEPTH_TEST);
		}
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glUseProgram(Program);
		glDepthFunc(GL_GREATER);
		glDrawArrays(GL_TRIANGLES, 0, NumVertices);
		if (bSky)
		{
			glUseProgram(SkyProgram);
			glDepthFunc(GL_EQUAL);
			glDrawArrays(GL_TRIANGLES, 0, 3);
		}
		if (bTemporal)
		{
			const int32 Read = Frame & 1;
			glBindFramebuffer(GL_FRAMEBUFFER, TemporalFramebuffer[Read]);
			glUseProgram(TemporalProgram);
			glDisable(GL_DEPTH_TEST);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, SceneTexture);
			glActiveTexture(GL_TEXTURE1);
			glBindTexture(GL_TEXTURE_2D, History[Read]);
			glDrawArrays(GL_TRIANGLES, 0, 3);
			++Frame;
		}
		glFinish();
	}
};

void BM_Llvmpipe(benchmark::State& State, FSize Size, bool bRecording)
{
	FMesaFrame Frame(Demo(), Size, bRecording);
	for (auto _ : State)
	{
		Frame.Draw();
		benchmark::ClobberMemory();
	}
	State.counters["threads"] = RenderParallel::GetNumWorkers();
	State.counters["triangles"] = Frame.NumVertices / 3;
}

std::string Name(const char* Base, FSize Size) { return std::string(Base) + "/" + std::to_string(Size.Width) + "x" + std::to_string(Size.Height); }

class FRatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& Runs) override
	{
		// A run's own time, or with repetitions their median.
		for (const Run& R : Runs)
		{
			const bool bMedian = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
			if (bMedian) Medians.insert(R.run_name.function_name);
			if (bMedian || (R.run_type == Run::RT_Iteration && !Medians.count(R.run_name.function_name)))
			{
				Times[R.run_name.function_name] = R.GetAdjustedRealTime();
				CpuTimes[R.run_name.function_name] = R.GetAdjustedCPUTime();
			}
		}
		ConsoleReporter::ReportRuns(Runs);
	}
	std::map<std::string, double> Times, CpuTimes;
	std::set<std::string> Medians;
};
} // namespace

int main(int argc, char** argv)
{
	// llvmpipe reads its thread count when its first context is made.
	setenv("LP_NUM_THREADS", std::to_string(RenderParallel::GetNumWorkers()).c_str(), 1);
	// Repetitions of the two sides in random order, so load from other programs that comes and goes falls on both
	// alike and the ratios (of medians) hold up; the command line may say otherwise.
	std::vector<char*> Arguments(argv, argv + argc);
	std::string Repetitions = "--benchmark_repetitions=5", Interleaving = "--benchmark_enable_random_interleaving=true";
	auto Given = [&](const char* Prefix) {
		return std::any_of(Arguments.begin(), Arguments.end(), [&](const char* A) { return std::string(A).rfind(Prefix, 0) == 0; });
	};
	if (!Given("--benchmark_repetitions")) Arguments.push_back(Repetitions.data());
	if (!Given("--benchmark_enable_random_interleaving")) Arguments.push_back(Interleaving.data());
	int32 NumArguments = int32(Arguments.size());
	benchmark::Initialize(&NumArguments, Arguments.data());
	// The plain lit frame, then the frame a camera recording asks for (temporal anti-aliasing).
	const std::pair<const char*, bool> Frames[] = {{"", false}, {"Recording", true}};
	for (const auto& [Suffix, bRecording] : Frames)
		for (const FSize Size : Sizes)
		{
			benchmark::RegisterBenchmark(Name((std::string("SceneRenderer") + Suffix).c_str(), Size).c_str(), BM_SceneRenderer, Size, bRecording)
				->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
			benchmark::RegisterBenchmark(Name((std::string("Llvmpipe") + Suffix).c_str(), Size).c_str(), BM_Llvmpipe, Size, bRecording)
				->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
		}
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	for (const auto& [Suffix, bRecording] : Frames)
	{
		std::printf("\nThe demo level, lit%s, on %d threads: frame time as a multiple of llvmpipe's (goal: at most 0.7x)\n",
			bRecording ? ", as a camera recording renders it (temporal anti-aliasing)" : "", RenderParallel::GetNumWorkers());
		for (const FSize Size : Sizes)
		{
			const double Ours = Reporter.Times[Name((std::string("SceneRenderer") + Suffix).c_str(), Size)];
			const double Theirs = Reporter.Times[Name((std::string("Llvmpipe") + Suffix).c_str(), Size)];
			const std::string OursName = Name((std::string("SceneRenderer") + Suffix).c_str(), Size);
			const std::string TheirsName = Name((std::string("Llvmpipe") + Suffix).c_str(), Size);
			const double OursCpu = Reporter.CpuTimes[OursName], TheirsCpu = Reporter.CpuTimes[TheirsName];
			// The CPU time of the whole process per frame says how much work each side does, whatever else runs.
			if (Ours > 0 && Theirs > 0)
				std::printf("  %dx%d: %.2f ms against %.2f ms: %.2fx (CPU time per frame %.1f ms against %.1f ms: %.2fx)\n", Size.Width, Size.Height, Ours,
					Theirs, Ours / Theirs, OursCpu, TheirsCpu, TheirsCpu > 0 ? OursCpu / TheirsCpu : 0.0);
		}
	}
	// The two pictures should agree (same triangles, same shading): their mean difference in display colour.
	{
		const FSize Size = Sizes[0];
		UTextureRenderTarget2D* Target = MakeTarget(Size);
		FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
		RenderFrame(Demo(), Size, Resource);
		FMesaFrame Frame(Demo(), Size);
		Frame.Draw();
		double Sum = 0;
		int64 Off = 0;
		ENQUEUE_RENDER_COMMAND(Compare)([&](FRHICommandListImmediate&) {
			FRHITexture* Texture = Resource->GetRenderTargetTexture().GetReference();
			for (int32 Y = 0; Y < Size.Height; ++Y)
				for (int32 X = 0; X < Size.Width; ++X)
				{
					const FLinearColor Ours = ReadTexel(PF_FloatRGBA, Texture->GetData() + int64(Y) * Texture->GetRowBytes() + int64(X) * 8);
					// llvmpipe's rows run bottom up.
					const float* Theirs = Frame.Pixels.data() + (size_t(Size.Height - 1 - Y) * Size.Width + X) * 4;
					const float Difference = FMath::Max3(FMath::Abs(LinearToSRGB(Ours.R) - Theirs[0]), FMath::Abs(LinearToSRGB(Ours.G) - Theirs[1]),
						FMath::Abs(LinearToSRGB(Ours.B) - Theirs[2]));
					Sum += Difference;
					Off += Difference > 4.0f / 255.0f ? 1 : 0;
				}
		});
		FlushRenderingCommands();
		const double Pixels = double(Size.Width) * Size.Height;
		std::printf("Pictures at %dx%d: mean difference %.4f of full scale, %.2f%% of pixels more than 4/255 apart\n", Size.Width, Size.Height,
			Sum / Pixels, 100.0 * double(Off) / Pixels);
		Target->RemoveFromRoot();
	}
	benchmark::Shutdown();
	return 0;
}
