/*
 * Runs a handset model behind a pseudo-terminal on a thread of its own. The thread reads the pty
 * and feeds the frame reader, whose handlers put the model's answers on the wire scheduler; the
 * same loop writes them back when due. m_PtyLock keeps the thread's use of the pty and the reader
 * apart from Hangup and Reconnect on other threads. The model is held by reference and must
 * outlive the handset.
 */
#include "kora_sim/handset_pty.h"

#include <chrono>

namespace kora::sim {

PtyHandset::PtyHandset(HandsetModel& model, std::string comName)
    : m_Model(model), m_ComName(std::move(comName)) {
    m_Pty = m_ComName.empty() ? std::make_unique<kora::win32::PseudoTerminal>()
                              : std::make_unique<kora::win32::PseudoTerminal>(m_ComName);
    m_Model.SetUnsolicitedOutput(
        [this](const std::vector<OutPacket>& packets) { m_Wire.Schedule(packets, m_Model.Clock().NowMs()); });
    // Started last, because Run uses the pty at once.
    m_Thread = std::thread([this] { Run(); });
}

PtyHandset::~PtyHandset() {
    m_Stop.store(true);
    // The thread uses the pty, the wire and the reader, so it must end before those members are
    // destroyed.
    m_Thread.join();
    m_Model.SetUnsolicitedOutput(nullptr);
}

std::string PtyHandset::SlavePath() const {
    std::lock_guard<std::mutex> guard(m_PtyLock);
    return m_Pty ? m_Pty->SlavePath() : std::string{};
}

void PtyHandset::SetOnNewPty(std::function<void(const std::string&)> callback) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_PtyLock);
        m_OnNewPty = std::move(callback);
        path = m_Pty ? m_Pty->SlavePath() : std::string{};
    }
    // Called without m_PtyLock, so the callback may itself call SlavePath, which takes that lock.
    // A pty that exists already is reported at once.
    if (m_OnNewPty && !path.empty())
        m_OnNewPty(path);
}

void PtyHandset::Hangup() {
    std::lock_guard<std::mutex> guard(m_PtyLock);
    if (m_Pty)
        m_Pty->Hangup();
    m_HungUp.store(true);
    // Answers still waiting are lost with the line, and the reader starts afresh for the next pty.
    m_Wire.Clear();
    m_Reader.Reset();
    m_Model.GetTranscript().Add({TranscriptEntry::Kind::Note, m_Model.Clock().NowMs(), {}, "hang-up"});
}

void PtyHandset::Reconnect() {
    std::function<void(const std::string&)> callback;
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_PtyLock);
        auto next = m_ComName.empty() ? std::make_unique<kora::win32::PseudoTerminal>()
                                      : std::make_unique<kora::win32::PseudoTerminal>(m_ComName);
        m_Pty = std::move(next);  // the old pty goes after the new one holds the name
        m_HungUp.store(false);
        m_Reader.Reset();
        // Copied under the lock and called after it is released, as in SetOnNewPty.
        callback = m_OnNewPty;
        path = m_Pty->SlavePath();
    }
    m_Model.GetTranscript().Add(
        {TranscriptEntry::Kind::Note, m_Model.Clock().NowMs(), {}, "new pty " + path});
    if (callback)
        callback(path);
}

void PtyHandset::OnRequest(const Bytes& request) {
    m_Wire.Schedule(m_Model.HandleRequest(request), m_Model.Clock().NowMs());
}

void PtyHandset::Run() {
    const hdlc::FrameReader::Handlers handlers{
        [this](const Bytes& payload) { OnRequest(payload); },
        [this](const std::string& line) {
            m_Wire.Schedule(m_Model.HandleAtCommand(line), m_Model.Clock().NowMs());
        },
        [this](const std::string& error, const Bytes& bytes) { m_Model.NoteFramingError(error, bytes); },
    };
    while (!m_Stop.load()) {
        std::string input;
        {
            // The handlers run inside Feed with this lock held, so they must not call a method
            // that takes it.
            std::lock_guard<std::mutex> guard(m_PtyLock);
            if (m_Pty && !m_HungUp.load()) {
                input = m_Pty->Read(65536, std::chrono::milliseconds(1));
                m_BytesReceived.fetch_add(input.size());
                m_Reader.Feed(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), handlers);
            }
        }
        // Nothing is taken from the wire while hung up, so packets scheduled after the hang-up
        // wait for the next pty.
        if (m_HungUp.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (const Bytes& chunk : m_Wire.TakeDue(m_Model.Clock().NowMs())) {
            // Locked for each chunk, so a hang-up can fall between two. A chunk already taken is
            // then dropped.
            std::lock_guard<std::mutex> guard(m_PtyLock);
            if (m_Pty && !m_HungUp.load())
                m_Pty->Write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
        }
        if (input.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace kora::sim
