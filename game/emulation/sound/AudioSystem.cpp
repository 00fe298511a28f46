/*
 * Lends the back end's voices to sound objects and takes them back. CAudio::Play borrows a voice
 * through the virtual AcquireVoice, opens the stored source on it and starts it; the sound then
 * keeps the voice until DropVoice returns it or StealVoice gives it to another. A pool voice is
 * either in freeVoices_ or in owners_, while the music voice is in neither. System and sounds
 * point at each other, so each side clears the other's pointers when it goes.
 */
#include "game/emulation/sound/AudioSystem.h"

#include "game/engine/base/SystemServices.h"

using Quelm::MEDIA::OC_Audio;

CAudioSystem::CAudioSystem() {
    backEnd_ = Quelm::MEDIA::CreateAudioSystem(nullptr, Quelm::MEDIA::AUDIO_SYSTEM_CRI);
    // Without a back end the pool size stays 0 and the music voice null, so every Play fails for
    // want of a voice.
    if (!backEnd_) return;
    backEnd_->Init(Quelm::Base::GetNamedValue("Instance"), Quelm::Base::GetNamedValue("Wnd"));
    musicVoice_ = backEnd_->CreateAudio();
    for (int i = 0; i < kPoolVoices; ++i) {
        OC_Audio* voice = backEnd_->CreateAudio();
        // The pool may end up smaller than kPoolVoices; poolSize_ holds the number really made.
        if (!voice) break;
        freeVoices_.push_back(voice);
        ++freeCount_;
        ++poolSize_;
    }
}

CAudioSystem::~CAudioSystem() {
    // Must come first: a sound that outlives the system then has a null system_, and its
    // destructor calls neither ReleaseVoice nor Detach.
    for (CAudio* audio : members_) audio->LoseSystem();
    members_.clear();
    if (backEnd_) {
        backEnd_->ReleaseAudio(musicVoice_);
        backEnd_->Shutdown();
        Quelm::MEDIA::DestroyAudioSystem(nullptr, backEnd_);
    }
    backEnd_ = nullptr;
    musicVoice_ = nullptr;
    freeVoices_.clear();
    freeCount_ = 0;
    owners_.clear();
}

CAudio* CAudioSystem::GetHolder(OC_Audio* voice) const {
    auto it = owners_.find(voice);
    return it == owners_.end() ? nullptr : it->second;
}

OC_Audio* CAudioSystem::AcquireVoice(CAudio* holder) {
    // A pool of fewer than two voices lends nothing, even when one is free.
    if (poolSize_ < 2) return nullptr;
    if (freeVoices_.empty()) return StealVoice(holder);
    OC_Audio* voice = freeVoices_.front();
    freeVoices_.pop_front();
    --freeCount_;
    owners_[voice] = holder;
    return voice;
}

OC_Audio* CAudioSystem::StealVoice(CAudio* holder) {
    // Takes the first idle voice in the map's key order, not the one idle longest. Voices in other
    // states are left alone, so the result can be null.
    for (auto& entry : owners_) {
        const int32_t state = entry.first->GetState();
        if (state != Quelm::MEDIA::AUDIO_STATE_ERROR && state != Quelm::MEDIA::AUDIO_STATE_STOPPED &&
            state != Quelm::MEDIA::AUDIO_STATE_FINISHED) {
            continue;
        }
        // The old holder must forget the voice, or its later DropVoice would stop the sound of the
        // new one.
        if (entry.second) entry.second->LoseVoice();
        entry.second = holder;
        // handed over as it is: the new holder's open unloads it
        return entry.first;
    }
    return nullptr;
}

void CAudioSystem::ReleaseVoice(OC_Audio* voice) {
    auto it = owners_.find(voice);
    if (it == owners_.end()) return; // the music voice, or one already returned
    // Emptied before it joins the back of the queue, so the next borrower gets it with nothing
    // loaded.
    voice->Stop();
    voice->Unload();
    owners_.erase(it);
    freeVoices_.push_back(voice);
    ++freeCount_;
}

void CAudioSystem::Update() {
    if (backEnd_) backEnd_->Update();
}

// ---------------------------------------------------------------------------------------

CAudio::CAudio(CAudioSystem* system) : system_(system) {
    if (system_) system_->Attach(this);
}

CAudio::~CAudio() {
    DropVoice();
    delete source_;
    if (system_) system_->Detach(this);
}

void CAudio::DropVoice() {
    // For the music voice ReleaseVoice returns at once, so only the pointer is cleared.
    if (voice_ && system_) system_->ReleaseVoice(voice_);
    voice_ = nullptr;
}

OC_Audio* CAudio::AcquireVoice() { return system_ ? system_->AcquireVoice(this) : nullptr; }

// The new record starts at volume and pitch 1.0, so set those after the source. A voice already
// held keeps what it has open; the new source is used when Play next opens a voice. params is kept
// as a pointer and must live until then.
void CAudio::SetSourceFile(const std::string& path, const Quelm::MEDIA::AudioOpenParams* params) {
    auto* source = new _BackUpsF();
    source->path = path;
    source->params = params;
    delete source_;
    source_ = source;
    name_ = path;
}

void CAudio::SetSourceMemory(const void* data, int32_t size, const Quelm::MEDIA::AudioOpenParams* params,
                             const std::string& name) {
    auto* source = new _BackUpsD();
    source->data = data;
    source->size = size;
    source->params = params;
    delete source_;
    source_ = source;
    name_ = name;
}

bool CAudio::Play(bool loop) {
    noVoice_ = false;
    if (!source_) return false;
    // A voice still held has the source open, so it is simply played again.
    if (!voice_) {
        voice_ = AcquireVoice();
        if (!voice_) {
            noVoice_ = true;
            return false;
        }
        bool opened;
        if (source_->GetKind() == 0) {
            const auto* f = static_cast<const _BackUpsF*>(source_);
            opened = voice_->OpenFile(f->path.c_str(), f->params, Quelm::MEDIA::AUDIO_OPEN_NO_DURATION_PROBE);
        } else {
            const auto* d = static_cast<const _BackUpsD*>(source_);
            opened = voice_->OpenMemory(d->data, d->size, d->params);
        }
        // The voice may come from another holder, so this sound's own settings are put on it
        // before it starts.
        voice_->SetVolume(source_->volume);
        voice_->SetPitch(source_->pitch);
        if (!opened) {
            DropVoice();
            return false;
        }
    }
    if (!voice_->Play(loop ? Quelm::MEDIA::AUDIO_PLAY_LOOP : 0)) {
        // Giving the voice up makes the next Play acquire and open afresh.
        DropVoice();
        return false;
    }
    return true;
}

void CAudio::Pause() {
    if (voice_) voice_->Pause();
}

void CAudio::Resume() {
    if (voice_) voice_->Resume();
}

void CAudio::Stop() {
    // The voice stays with this sound for a quick replay, but once it reports stopped StealVoice
    // may take it.
    if (voice_) voice_->Stop();
}

float CAudio::GetTime() { return voice_ ? voice_->GetPosition() : -1.0f; }
float CAudio::GetLength() { return voice_ ? voice_->GetDuration() : 0.0f; }

void CAudio::SetVolume(float gain) {
    // Kept in the source so that a voice opened later gets it too; with neither source nor voice
    // the value is lost.
    if (source_) source_->volume = gain;
    if (voice_) voice_->SetVolume(gain);
}

void CAudio::SetPitch(float factor) {
    if (source_) source_->pitch = factor;
    if (voice_) voice_->SetPitch(factor);
}

int32_t CAudio::GetState() { return voice_ ? voice_->GetState() : 0; }

OC_Audio* CAudioBGM::AcquireVoice() {
    if (!system_) return nullptr;
    OC_Audio* voice = system_->GetMusicVoice();
    // All music shares this one voice, so the earlier track is stopped before Play opens the next.
    if (voice) voice->Stop();
    return voice;
}
