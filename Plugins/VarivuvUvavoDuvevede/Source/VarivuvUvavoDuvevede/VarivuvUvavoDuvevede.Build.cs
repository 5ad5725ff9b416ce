using System.IO;
using UnrealBuildTool;

public class VarivuvUvavoDuvevede : ModuleRules
{
	public VarivuvUvavoDuvevede(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = ModuleRules.PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine", "AudioMixer", "CinematicCamera" });
		PrivateDependencyModuleNames.AddRange(new string[] { "Projects", "RenderCore", "RHI", "Renderer", "Slate", "SlateCore" });

		PrivateIncludePaths.Add(Path.Combine(EngineDirectory, "Source/Runtime/Renderer/Private"));

		if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			PublicSystemLibraries.AddRange(new string[] { "mfplat.lib", "mfreadwrite.lib", "mfuuid.lib", "mf.lib", "ole32.lib" });
			PublicDelayLoadDLLs.AddRange(new string[] { "mfplat.dll", "mfreadwrite.dll", "mf.dll" });
		}
	}
}
