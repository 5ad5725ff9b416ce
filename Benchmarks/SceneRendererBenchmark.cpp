// One frame of the demo level seen from its player camera, lit (G-buffer, lights, tone curve, into a FloatRGBA
// render target), at 1280 x 720 and 1920 x 1080, against Mesa's software rasteriser (llvmpipe through OSMesa)
// drawing the same triangles with the same lights per pixel (Blinn-Phong, sky and its reflection, filmic curve,
// sRGB) at the same size and thread count, in the same run. Run it under `taskset -c 0-7` to measure on 8 cores:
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

// The GL headers declare entry points such as glCreateProgram only when this is defined before
// they are first read. osmesa.h reads gl.h itself, so the define has to stand above both.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
struct FSize { int32 Width, Height; };
// Each size is registered, looked up and printed by loops over this array, so a new entry needs no
// other change. The picture comparison at the end of main takes the first entry alone.
constexpr FSize Sizes[] = {{1280, 720}, {1920, 1080}};

// The demo level, paused at one moment, and the player camera's view of it.
struct FDemo
{
	// Members are built in this order and destroyed in reverse: the engine has to be up before the
	// world is created, and the scene has to go before the engine does.
	FScopedTestEngine Engine;
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	std::unique_ptr<FDemoScene> Scene;
	FMinimalViewInfo Camera;

	FDemo()
	{
		Scene = std::make_unique<FDemoScene>(World);
		Scene->Tick(1.0);
		// The tick's changes have to reach the render thread's scene before anyone draws it, and
		// FMesaFrame later reads that scene's primitive and light lists directly. Nothing ticks
		// the scene again, so every frame on both sides shows this one moment.
		FlushRenderingCommands();
		for (TActorIterator<ACameraActor> It(World); It; ++It)
		{
			// The camera is picked by name; if no actor has it, Camera keeps its default values
			// and the view is drawn from there.
			if ((*It)->GetName() == TEXT("PlayerCamera")) (*It)->GetCameraComponent()->GetCameraView(0.0f, Camera);
		}
	}

	// Both sides take their view from here, which is what makes the pictures comparable. The
	// projection wants half the field of view in radians: 90 degrees becomes 45, about 0.785.
	// Depth comes out as the near distance divided by the distance ahead, so 1 at the near plane,
	// 0.5 at twice that distance and towards 0 far away.
	FSceneViewProjectionData Projection(FSize Size) const
	{
		FSceneViewProjectionData Data;
		Data.ViewOrigin = Camera.Location;
		// The inverse rotation turns world axes into the camera's, and the second matrix then
		// renames them: forward X becomes depth Z, right Y becomes screen X, up Z becomes screen
		// Y. A point 100 units straight ahead, (100, 0, 0), becomes (0, 0, 100).
		Data.ViewRotationMatrix = FInverseRotationMatrix(Camera.Rotation) *
			FMatrix(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
		// Reversed Z with the far plane at infinity, as the game's views project.
		Data.ProjectionMatrix = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(Camera.FOV) * 0.5, Size.Width, Size.Height, GNearClippingPlane);
		Data.SetViewRectangle(FIntRect(0, 0, Size.Width, Size.Height));
		return Data;
	}
};

// Built on first use and shared by all benchmarks and the final comparison. The benchmarks call it
// before their timing loops, so loading the level is not counted in any frame time.
FDemo& Demo()
{
	static FDemo D;
	return D;
}

// One frame of the player camera's view into Resource, finished when this returns.
void RenderFrame(FDemo& D, FSize Size, FTextureRenderTargetResource* Resource)
{
	IRendererModule& Renderer = FModuleManager::Get().LoadModuleChecked<IRendererModule>(TEXT("Renderer"));
	{
		// Exposure stays at the bias on both sides: the eye's adaptation (a sampled average before the curve) is left out.
		FEngineShowFlags Flags(ESFIM_Game);
		Flags.SetEyeAdaptation(false);
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Resource, D.World->Scene, Flags)
			.SetTime(D.World->GetTime()).SetRealtimeUpdate(true));
		Family.ViewMode = VMI_Lit;
		FSceneViewInitOptions Options;
		// The cast assigns only the projection part of the options and leaves the rest as
		// constructed. The family has to be set as well before the view is made from them.
		static_cast<FSceneViewProjectionData&>(Options) = D.Projection(Size);
		Options.ViewFamily = &Family;
		FSceneView* View = new FSceneView(Options);
		Family.Views.Add(View);
		View->AntiAliasingMethod = AAM_None;
		View->StartFinalPostprocessSettings(D.Camera.Location);
		View->EndFinalPostprocessSettings(Options);
		FCanvas Canvas(Resource, nullptr, D.World, GMaxRHIFeatureLevel);
		Renderer.BeginRenderingViewFamily(&Canvas, &Family);
	}
	// Rendering is only queued by the block above. Without this wait the benchmark would time the
	// queueing rather than the frame, and the comparison in main could read a target not yet
	// drawn.
	FlushRenderingCommands();
}

UTextureRenderTarget2D* MakeTarget(FSize Size)
{
	// Only a raw pointer holds the target, so it is rooted to keep the garbage collector from
	// taking it; every caller has to call RemoveFromRoot when done. The comparison in main counts
	// on this format's eight bytes per pixel.
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	Target->AddToRoot();
	Target->InitCustomFormat(Size.Width, Size.Height, PF_FloatRGBA, false);
	return Target;
}

void BM_SceneRenderer(benchmark::State& State, FSize Size)
{
	FDemo& D = Demo();
	UTextureRenderTarget2D* Target = MakeTarget(Size);
	for (auto _ : State) RenderFrame(D, Size, Target->GameThread_GetRenderTargetResource());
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
// The view ray runs between two points of the pixel at depths 1 and 0.5; depth 0 lies at infinity
// and would divide by a zero w. Ray height Z blends the sky: 0 gives Horizon, 0.25 is halfway to
// Zenith because of the root, and from -1/6 down it is all Ground. Filmic scales all channels by
// one gain taken from the largest, keeping their proportions: a largest value of 1 becomes about
// 0.80, and above about 7.2 it is held at 1.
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
// Kind 2 is the sky, 1 a light with position and radius, and others shine along LightDirection;
// the numbers must match ELightKind, which is passed as an integer. Roughness 0.5 gives Power 2 /
// 0.0625 - 2 = 30; very smooth surfaces stop at 4096. Attenuation is 1 at 100 units before the
// window, which fades it to zero at the radius: at 500 of 1000 units it is 0.75 squared / 25 =
// 0.0225. Filmic and ToSRGB repeat the sky shader's, so change them together.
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

// The constructor compiles, uploads and sets all uniforms once, leaving Draw only the per-frame
// work. Draw does not make its context current, so it has to run while this frame's context is
// still the current one. The context draws into Pixels, which must therefore keep its size and
// address for the life of the frame.
struct FMesaFrame
{
	OSMesaContext Context = nullptr;
	std::vector<float> Pixels;
	GLuint Program = 0, SkyProgram = 0, Buffer = 0;
	GLsizei NumVertices = 0;
	bool bSky = false;

	FMesaFrame(FDemo& D, FSize Size)
	{
		Context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
		Pixels.resize(size_t(Size.Width) * Size.Height * 4);
		OSMesaMakeCurrent(Context, Pixels.data(), GL_FLOAT, Size.Width, Size.Height);
		auto Build = [](const char* VertexSource, const char* FragmentSource, bool bAttributes) {
			const GLuint Built = glCreateProgram();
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
				glAttachShader(Built, Shader);
			}
			const char* Attributes[] = {"Position", "Normal", "BaseColor", "Surface"};
			// Attribute locations take effect at linking, so they are bound first. The order of
			// the names fixes locations 0 to 3, which the vertex layout below relies on. The sky
			// program has no inputs and skips this.
			for (GLuint I = 0; I < 4 && bAttributes; ++I) glBindAttribLocation(Built, I, Attributes[I]);
			glBindFragDataLocation(Built, 0, "Color");
			glLinkProgram(Built);
			return Built;
		};
		Program = Build(VertexShader, FragmentShader, true);
		SkyProgram = Build(SkyVertexShader, SkyFragmentShader, false);
		// glUniform calls write to the program in use, so this has to come before the uniforms of
		// the lit pass; the sky's block switches programs for the same reason.
		glUseProgram(Program);

		// The triangles the renderer draws, in world space, with their material inputs per corner.
		std::vector<float> Vertices;
		FSceneInterface& Scene = *D.World->Scene;
		for (const FPrimitiveSceneProxy* Proxy : Scene.GetPrimitives_RenderThread())
		{
			const FStaticMeshRenderData* Mesh = Proxy->GetMeshData();
			if (!Proxy->IsShown() || !Mesh) continue;
			const FMatrix& LocalToWorld = Proxy->GetLocalToWorld();
			// The inverse transpose keeps normals perpendicular to their surface under uneven
			// scaling: with a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before
			// it is normalised.
			const FMatrix NormalMatrix = LocalToWorld.Inverse().GetTransposed();
			for (int32 S = 0; S < Mesh->Sections.Num(); ++S)
			{
				const FMaterialRenderProxy* Material = Proxy->GetSectionMaterial(S);
				const FMaterialRenderData M = Material ? Material->GetData() : FMaterialRenderData();
				const FStaticMeshRenderData::FSection& Section = Mesh->Sections[S];
				// Indices are resolved here and each corner is written out in full, because a
				// position shared by two sections may need different material inputs.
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
		// Each corner is twelve floats: position, normal, base colour, then metallic, roughness
		// and specular. A hundred triangles make 3600 floats and 300 vertices.
		NumVertices = GLsizei(Vertices.size() / 12);
		glGenBuffers(1, &Buffer);
		glBindBuffer(GL_ARRAY_BUFFER, Buffer);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Vertices.size() * sizeof(float)), Vertices.data(), GL_STATIC_DRAW);
		for (GLuint I = 0; I < 4; ++I)
		{
			glEnableVertexAttribArray(I);
			// Four groups of three floats with a stride of 48 bytes: the attributes start at bytes
			// 0, 12, 24 and 36. The order has to match the push_back loop above.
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
			// The shader's light arrays hold four entries, so lights after the fourth are left out
			// here. Raising the limit means changing the array sizes in FragmentShader too.
			if (Count == 4) break;
			// Count is captured by reference, so the same lambda names the current light's
			// element, such as "LightColor[2]" for the third.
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
			// The first sky light found sets the background, and bSky both stops later ones from
			// replacing it and tells Draw to run the sky pass.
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
			// The horizon is halfway between the zenith colour and its own grey: (0.2, 0.4, 0.8)
			// has a luma of about 0.386 and gives about (0.293, 0.393, 0.593). Dome in
			// FragmentShader computes the same for reflections, so the two have to stay alike.
			glUniform3f(glGetUniformLocation(SkyProgram, "Horizon"), 0.5f * (Up.R + Luma), 0.5f * (Up.G + Luma), 0.5f * (Up.B + Luma));
			glUniform3f(glGetUniformLocation(SkyProgram, "Ground"), Low.R, Low.G, Low.B);
		}
		glViewport(0, 0, Size.Width, Size.Height);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_GREATER);
		// Depth is reversed, so the farthest value is 0 and a nearer surface has the greater one.
		// The sky triangle's -1 in clip space also lands on exactly 0 in the depth buffer, which
		// the equality test in Draw needs.
		glClearDepth(0.0);
		glClearColor(0, 0, 0, 1);
	}
	~FMesaFrame() { OSMesaDestroyContext(Context); }

	void Draw()
	{
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glUseProgram(Program);
		// Set again on every frame because the sky pass of the previous one leaves the test at
		// GL_EQUAL.
		glDepthFunc(GL_GREATER);
		glDrawArrays(GL_TRIANGLES, 0, NumVertices);
		if (bSky)
		{
			glUseProgram(SkyProgram);
			glDepthFunc(GL_EQUAL);
			// The corners come from gl_VertexID alone: (-1, -1), (3, -1) and (-1, 3), a triangle
			// that covers the screen. Drawing it last shades only the pixels no surface has
			// covered.
			glDrawArrays(GL_TRIANGLES, 0, 3);
		}
		// Waits until the drawing is done, so that an iteration times the whole frame and Pixels
		// can be read afterwards.
		glFinish();
	}
};

void BM_Llvmpipe(benchmark::State& State, FSize Size)
{
	// Shader building and the vertex upload happen here, outside the timed loop.
	FMesaFrame Frame(Demo(), Size);
	for (auto _ : State)
	{
		Frame.Draw();
		benchmark::ClobberMemory();
	}
	State.counters["threads"] = RenderParallel::GetNumWorkers();
	State.counters["triangles"] = Frame.NumVertices / 3;
}

// Gives names such as "SceneRenderer/1280x720", used both to register a benchmark and to look up
// its time; the two have to match exactly.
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
			// Once a median is stored, single runs of that benchmark no longer overwrite it; other
			// aggregates, such as the mean, are passed over. The key is the function name, without
			// suffixes such as the minimum time that the full name carries.
			if (bMedian || (R.run_type == Run::RT_Iteration && !Medians.count(R.run_name.function_name)))
				Times[R.run_name.function_name] = R.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(Runs);
	}
	std::map<std::string, double> Times;
	std::set<std::string> Medians;
};
} // namespace

int main(int argc, char** argv)
{
	// llvmpipe reads its thread count when its first context is made.
	setenv("LP_NUM_THREADS", std::to_string(RenderParallel::GetNumWorkers()).c_str(), 1);
	benchmark::Initialize(&argc, argv);
	for (const FSize Size : Sizes)
	{
		// The work is spread over several threads, so the main thread's CPU time would not show
		// the frame's cost; clock time is used for both sides.
		benchmark::RegisterBenchmark(Name("SceneRenderer", Size).c_str(), BM_SceneRenderer, Size)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
		benchmark::RegisterBenchmark(Name("Llvmpipe", Size).c_str(), BM_Llvmpipe, Size)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
	}
	FRatioReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	std::printf("\nThe demo level, lit, on %d threads: frame time as a multiple of llvmpipe's (goal: at most 1.5x)\n", RenderParallel::GetNumWorkers());
	for (const FSize Size : Sizes)
	{
		const double Ours = Reporter.Times[Name("SceneRenderer", Size)], Theirs = Reporter.Times[Name("Llvmpipe", Size)];
		// Looking up a benchmark that did not run, for example because of a filter, adds a zero to
		// Times; the test then skips that size and avoids a division by zero.
		if (Ours > 0 && Theirs > 0) std::printf("  %dx%d: %.2f ms against %.2f ms: %.2fx\n", Size.Width, Size.Height, Ours, Theirs, Ours / Theirs);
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
		// The command captures locals by reference, so they have to live until the flush below,
		// and Sum and Off may be read only after it.
		ENQUEUE_RENDER_COMMAND(Compare)([&](FRHICommandListImmediate&) {
			FRHITexture* Texture = Resource->GetRenderTargetTexture().GetReference();
			for (int32 Y = 0; Y < Size.Height; ++Y)
				for (int32 X = 0; X < Size.Width; ++X)
				{
					const FLinearColor Ours = ReadTexel(PF_FloatRGBA, Texture->GetData() + int64(Y) * Texture->GetRowBytes() + int64(X) * 8);
					// llvmpipe's rows run bottom up.
					const float* Theirs = Frame.Pixels.data() + (size_t(Size.Height - 1 - Y) * Size.Width + X) * 4;
					// Our texels are encoded to sRGB here, while Mesa's were already encoded in
					// the shader. A pixel counts by its worst channel: 0.50 against 0.52 differs
					// by 0.02, more than 4/255 (about 0.0157), and adds to Off.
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
