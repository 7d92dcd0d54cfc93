/*
 * Describes the audio behaviours and the SoundState record to the engine's reflection layer,
 * giving each listed field and method a name in text. One guarded function does it all: the types
 * it builds on come first, then the pooled source, the effects manager, the small playback
 * behaviours, the sound toggle and the music manager. Registering creates none of these objects
 * and plays nothing.
 */
#include <mutex>

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "audio/sound_playback.h"
#include "engine/core/reflect.h"

namespace windshot {

// May be called repeatedly and from several threads: the first call runs the body, and a call
// arriving meanwhile waits until it has finished. Should the body throw, the flag stays unset and
// the next call runs it again from the start.
void RegisterGameAudioTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Asset;
        using engine::AudioClip;
        using engine::Behaviour;
        using engine::Class;
        // These two stay ahead of the entries below, which build on engine types such as Behaviour
        // as their base.
        engine::RegisterCoreTypes();
        RegisterSoundClipType();

        using P = PooledAudioSource;
        // The cast on Play selects by signature the version that takes a clip asset. The address
        // of an overloaded name has no single type, so the template could not deduce one without
        // it. PlayOnly, Loop and the rest are passed bare, and giving one of them an overload
        // would call for the same cast.
        Class<PooledAudioSource, Behaviour>("PooledAudioSource")
            .Field("audioSource", &P::audioSource)
            .Field("isAvailable", &P::isAvailable)
            .Method("Init", &P::Init)
            .Method("Play", static_cast<void (P::*)(const Asset<AudioClip>&)>(&P::Play))
            .Method("PlayOnly", &P::PlayOnly)
            .Method("Loop", &P::Loop)
            .Method("Pause", &P::Pause)
            .Method("Stop", &P::Stop)
            .Method("IsLooping", &P::IsLooping)
            .Method("OnDonePlaying", &P::OnDonePlaying)
            .Method("FadeOut", &P::FadeOut);

        using S = SoundFxManager;
        // mInstance is registered as a static field, one value for the class, while mIsOn belongs
        // to each object; MusicManager below has both as statics. The cast on Loop spells out its
        // return type as well, a PooledAudioSource pointer, so changing what Loop returns means
        // changing the cast too.
        Class<SoundFxManager, Behaviour>("SoundFxManager")
            .StaticField("mInstance", &S::mInstance)
            .Field("mIsOn", &S::mIsOn)
            .Field("globalVolume", &S::globalVolume)
            .Field("audioSources", &S::audioSources)
            .Field("currentAudioSourceIndex", &S::currentAudioSourceIndex)
            .Field("musicAudioSource", &S::musicAudioSource)
            .Field("popupOpenSound", &S::popupOpenSound)
            .Field("joystickNavSound", &S::joystickNavSound)
            .Field("buttonClickSound", &S::buttonClickSound)
            .Field("startLevelSound", &S::startLevelSound)
            .Field("levelClearSound", &S::levelClearSound)
            .Field("levelFailSound", &S::levelFailSound)
            .Field("menuSlidingSound", &S::menuSlidingSound)
            .Field("newHighScoreSound", &S::newHighScoreSound)
            .Field("wallCollisionSound", &S::wallCollisionSound)
            .Field("perfectScoreSound", &S::perfectScoreSound)
            .Field("perfectScoreSound2", &S::perfectScoreSound2)
            .Field("perfectScoreSound3", &S::perfectScoreSound3)
            .Field("scoreSound", &S::scoreSound)
            .StaticMethod("GetInstance", &S::GetInstance)
            .Method("Play", static_cast<void (S::*)(const Asset<AudioClip>&)>(&S::Play))
            .Method("PlayRandomPitch", &S::PlayRandomPitch)
            .Method("PlayClickSound", &S::PlayClickSound)
            .Method("Loop",
                    static_cast<PooledAudioSource* (S::*)(const Asset<AudioClip>&)>(&S::Loop))
            .Method("StopAllSounds", &S::StopAllSounds)
            .Method("FadeOut", &S::FadeOut)
            .Method("IsPlaying", &S::IsPlaying)
            .Method("GetAudioSourcePlaying", &S::GetAudioSourcePlaying)
            .Method("TurnOn", &S::TurnOn)
            .Method("IsOn", &S::IsOn)
            .Method("SetGlobalVolume", &S::SetGlobalVolume)
            .Method("OnSoundVolumeChanged", &S::OnSoundVolumeChanged)
            .Method("PlayMusic", &S::PlayMusic)
            .Method("StopMusic", &S::StopMusic);

        // Both the clips and the audio sources are listed as fields, and starting and stopping are
        // both callable by name.
        Class<LoopingSoundPlayback, Behaviour>("LoopingSoundPlayback")
            .Field("sounds", &LoopingSoundPlayback::sounds)
            .Field("audioSources", &LoopingSoundPlayback::audioSources)
            .Field("shouldAutostart", &LoopingSoundPlayback::shouldAutostart)
            .Method("Play", &LoopingSoundPlayback::Play)
            .Method("Stop", &LoopingSoundPlayback::Stop);

        // The timing is exposed as three separate fields, the initial delay apart from the minimum
        // and maximum. PlaySound is the one method listed.
        Class<RandomDelaySoundPlayback, Behaviour>("RandomDelaySoundPlayback")
            .Field("sounds", &RandomDelaySoundPlayback::sounds)
            .Field("minDelayInSeconds", &RandomDelaySoundPlayback::minDelayInSeconds)
            .Field("maxDelayInSeconds", &RandomDelaySoundPlayback::maxDelayInSeconds)
            .Field("initialDelayInSeconds", &RandomDelaySoundPlayback::initialDelayInSeconds)
            .Method("PlaySound", &RandomDelaySoundPlayback::PlaySound);

        // Lists data alone: the clip can be reached by name through this entry, but it adds no
        // method to call.
        Class<ArrowFiringSound, Behaviour>("ArrowFiringSound")
            .Field("arrowAudioClip", &ArrowFiringSound::arrowAudioClip);
        // hasPlayed is listed beside PlayOnce, so the object's state can be read by name as well
        // as its sound.
        Class<TrapDoorSound, Behaviour>("TrapDoorSound")
            .Field("sound", &TrapDoorSound::sound)
            .Field("hasPlayed", &TrapDoorSound::hasPlayed)
            .Method("PlayOnce", &TrapDoorSound::PlayOnce);
        Class<SASPlaySound, Behaviour>("SASPlaySound")
            .Field("audioSourceTag", &SASPlaySound::audioSourceTag)
            .Field("audioList", &SASPlaySound::audioList);
        // Registered as a Record, without a base class, unlike the behaviours around it. It comes
        // before SASToggleSound, which lists the soundStates field.
        engine::Record<SoundState>("SoundState")
            .Field("soundVolume", &SoundState::soundVolume)
            .Field("soundSprite", &SoundState::soundSprite);
        // currentIndex is listed together with the configured fields, so the toggle's present
        // position is visible by name too.
        Class<SASToggleSound, Behaviour>("SASToggleSound")
            .Field("soundStates", &SASToggleSound::soundStates)
            .Field("playerPref", &SASToggleSound::playerPref)
            .Field("soundClick", &SASToggleSound::soundClick)
            .Field("soundSource", &SASToggleSound::soundSource)
            .Field("soundObject", &SASToggleSound::soundObject)
            .Field("currentIndex", &SASToggleSound::currentIndex)
            .Method("Press", &SASToggleSound::Press)
            .Method("StartSound", &SASToggleSound::StartSound);
        Class<SoundOptions, Behaviour>("SoundOptions").Field("isMuted", &SoundOptions::isMuted);

        using M = MusicManager;
        // The four static fields exist once for the class and outlive any single MusicManager, so
        // a new object finds the values the previous one left. The volume and the clips are fields
        // of each object and do not carry over in that way. The text names are separate from the
        // C++ ones: renaming a member here leaves the name used for lookup as it was until the
        // string is changed as well.
        Class<MusicManager, Behaviour>("MusicManager")
            .StaticField("mInstance", &M::mInstance)
            .StaticField("mIsOn", &M::mIsOn)
            .StaticField("mAudioHasBegin", &M::mAudioHasBegin)
            .StaticField("mWasOnBeforeLosingFocus", &M::mWasOnBeforeLosingFocus)
            .Field("globalVolume", &M::globalVolume)
            .Field("defaultMusicAudioClip", &M::defaultMusicAudioClip)
            .Field("levelMusic", &M::levelMusic)
            .StaticMethod("GetInstance", &M::GetInstance)
            .Method("TurnOn", &M::TurnOn)
            .Method("StopMusic", &M::StopMusic)
            .Method("SwapMusic", &M::SwapMusic)
            .Method("SwapToDefaultMusic", &M::SwapToDefaultMusic)
            .Method("GetPlayingAudioClip", &M::GetPlayingAudioClip)
            .Method("GetAudioSource", &M::GetAudioSource)
            .Method("IsPlaying", &M::IsPlaying)
            .Method("IsOn", &M::IsOn)
            .Method("SetGlobalVolume", &M::SetGlobalVolume)
            .Method("OnMusicVolumeChanged", &M::OnMusicVolumeChanged)
            .Method("FadeOutMusic", &M::FadeOutMusic)
            .Method("StopFading", &M::StopFading);
    });
}

}  // namespace windshot
