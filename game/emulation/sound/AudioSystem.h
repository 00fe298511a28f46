#pragma once
// The game-side sound objects: CAudioSystem owns the CRI back end and shares its sixteen
// sounds (voices) between music (one reserved voice) and everything else (a pool of
// fifteen); a CAudio borrows a pool voice while it plays and may lose it to another CAudio
// once it has stopped or finished.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "game/engine/media/Audio.h"

class CAudio;

class CAudioSystem {
public:
    static constexpr int kPoolVoices = 15;

    CAudioSystem();
    virtual ~CAudioSystem();
    CAudioSystem(const CAudioSystem&) = delete;
    CAudioSystem& operator=(const CAudioSystem&) = delete;

    Quelm::MEDIA::OC_Audio* AcquireVoice(CAudio* holder);
    void ReleaseVoice(Quelm::MEDIA::OC_Audio* voice);
    Quelm::MEDIA::OC_Audio* StealVoice(CAudio* holder);
    void Update();

    Quelm::MEDIA::OC_AudioSystem* GetBackEnd() const { return backEnd_; }
    Quelm::MEDIA::OC_Audio* GetMusicVoice() const { return musicVoice_; }
    int32_t GetPoolSize() const { return poolSize_; }
    int32_t GetFreeVoiceCount() const { return freeCount_; }
    CAudio* GetHolder(Quelm::MEDIA::OC_Audio* voice) const;

    // Every CAudio made on this system signs in, so that a system destroyed before its
    // sounds leaves them voiceless instead of pointing at freed voices.
    void Attach(CAudio* audio) { members_.insert(audio); }
    void Detach(CAudio* audio) { members_.erase(audio); }

private:
    Quelm::MEDIA::OC_AudioSystem* backEnd_ = nullptr;
    Quelm::MEDIA::OC_Audio* musicVoice_ = nullptr;
    std::list<Quelm::MEDIA::OC_Audio*> freeVoices_;
    int32_t freeCount_ = 0;
    int32_t poolSize_ = 0;
    std::map<Quelm::MEDIA::OC_Audio*, CAudio*> owners_;
    std::set<CAudio*> members_;
};

class CAudio {
public:
    // The source a voice is opened from, with the volume and pitch re-applied to every new
    // voice.
    struct _BackUps {
        virtual ~_BackUps() = default;
        virtual int GetKind() const = 0; // 0 file, 1 memory
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    struct _BackUpsF : _BackUps {
        int GetKind() const override { return 0; }
        std::string path;
        const Quelm::MEDIA::AudioOpenParams* params = nullptr;
    };
    struct _BackUpsD : _BackUps {
        int GetKind() const override { return 1; }
        const void* data = nullptr; // not owned, not copied
        int32_t size = 0;
        const Quelm::MEDIA::AudioOpenParams* params = nullptr;
    };

    explicit CAudio(CAudioSystem* system);
    virtual ~CAudio();
    CAudio(const CAudio&) = delete;
    CAudio& operator=(const CAudio&) = delete;

    virtual Quelm::MEDIA::OC_Audio* AcquireVoice();

    void SetSourceFile(const std::string& path, const Quelm::MEDIA::AudioOpenParams* params);
    void SetSourceMemory(const void* data, int32_t size, const Quelm::MEDIA::AudioOpenParams* params,
                         const std::string& name);
    bool Play(bool loop);
    void Pause();
    void Resume();
    void Stop();
    float GetTime();
    float GetLength();
    void SetVolume(float gain);
    void SetPitch(float factor);
    int32_t GetState();
    // Whether the last Play failed because every voice was taken: a later Play may succeed.
    bool LastPlayFoundNoVoice() const { return noVoice_; }

    Quelm::MEDIA::OC_Audio* GetVoice() const { return voice_; }
    const std::string& GetName() const { return name_; }
    const _BackUps* GetSource() const { return source_; }
    CAudioSystem* GetSystem() const { return system_; }

    // Called by the system: the voice went to another holder, or the system is going away.
    void LoseVoice() { voice_ = nullptr; }
    void LoseSystem() {
        voice_ = nullptr;
        system_ = nullptr;
    }

protected:
    // Gives the voice back to the system (a pool voice returns to the free queue).
    void DropVoice();

    CAudioSystem* system_;
    Quelm::MEDIA::OC_Audio* voice_ = nullptr;
    _BackUps* source_ = nullptr;
    std::string name_;
    bool noVoice_ = false;
};

// Music: always plays on the system's reserved music voice.
class CAudioBGM : public CAudio {
public:
    explicit CAudioBGM(CAudioSystem* system) : CAudio(system) {}
    Quelm::MEDIA::OC_Audio* AcquireVoice() override;
};
