#pragma once
// The two lists the tester's list sequencer plays, built while the Measure
// steps configure and written as the tester's tab-separated sequence files,
// version 1.3.0 (lines ended by CR LF, no byte-order mark, numbers in the
// format of KelpaNumber.h: 10 significant digits for frequencies, 6 for the
// rest):
//   * the analyzer acquisition list (acquisitions, each with its analyses),
//     which also holds the results of the last run;
//   * the source step list.
// Numbers of acquisitions, analyses and steps are 1-based. A count of 0 throws
// std::runtime_error, a number outside the list std::out_of_range; neither
// changes the list.

#include <cstdint>
#include <string>
#include <vector>

#include "AnalyzerResults.h"

namespace kelpa {

struct Analysis {
    double offset = 0.0;
    double interval = 1.0;
    std::uint32_t bitmap = 1;
    double expectedPower = 30.0;
};

struct Acquisition {
    std::string radioStandard = "NONE";
    std::string radioBand = "NONE";
    std::string device = "MS";
    double frequency = 1.0;
    std::uint32_t averageCount = 1;
    double peakPower = 30.0;
    std::string instrumentGain = "LOW";
    double recoveryTime = 1.0;
    double duration = 2.0;
    std::string inputTrigger = "IMMediate";
    double triggerLevel = 0.0;
    double triggerDelay = 0.0;
    std::string outputTrigger = "NONE";
    std::int32_t integerColumn = 0;
    std::string multiportInputPath = "RFIO0";
    bool multiportPreamp = false;
    std::string integrationType = "NORMal";
    std::vector<Analysis> analyses;
};

// The fields of an acquisition that SetAcquisition overwrites (all but the
// analyses).
struct AcquisitionSettings {
    std::string radioStandard, radioBand, device;
    double frequency;
    std::uint32_t averageCount;
    double peakPower;
    std::string instrumentGain;
    double recoveryTime, duration;
    std::string inputTrigger;
    double triggerLevel, triggerDelay;
    std::string outputTrigger;
    std::int32_t integerColumn;
    std::string multiportInputPath;
    bool multiportPreamp;
    std::string integrationType;
};

// The measurement request ConfigureAcquisition turns into the last acquisition.
struct AcquisitionRequest {
    int split = 0;
    std::uint32_t number = 1;  // N
    double totalTime = 0.0;
    std::string radioStandard, radioBand;
    double frequency = 0.0;
    double peakPower = 0.0;
    double triggerLevel = 0.0;
    double triggerDelay = 0.0;
    std::string multiportInputPath;
    bool forceImmediate = false;
    bool burst = false;
    bool splitBurst = false;
    std::string integrationType;
};

}  // namespace kelpa

class KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile {
  public:
    KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile();

    void SetNumAcquisitions(std::uint32_t count);
    void SetAcquisition(std::uint32_t number, const kelpa::AcquisitionSettings& settings);
    // Gives the acquisition duration (set before a refused number is reported).
    double ConfigureAcquisition(const kelpa::AcquisitionRequest& request);
    void SetNumAnalyses(std::uint32_t acquisition, std::uint32_t count);
    void SetAnalysis(std::uint32_t acquisition, std::uint32_t analysis, double offset, double interval,
                     std::uint32_t bitmap, double expectedPower);
    void SetAnalysisValues(std::uint32_t acquisition, std::uint32_t analysis, double offset, double interval,
                           std::uint32_t bitmap, double expectedPower);
    std::uint32_t CountAcquisitions(std::uint32_t& acquisitions, std::uint32_t& analyses) const;
    void WriteSequence(std::string& text) const;
    std::string Sequence() const;

    const std::vector<kelpa::Acquisition>& Acquisitions() const { return m_Acquisitions; }

    kelpa::AnalyzerResults m_Results;

  private:
    kelpa::Acquisition& At(std::uint32_t number);
    std::vector<kelpa::Acquisition> m_Acquisitions;
};

namespace kelpa {

struct SourceStep {
    std::string trigger = "IMMediate";
    double transitionTime = 1.0;
    std::string radioBand = "NONE";
    std::string radioBandLink = "DOWN";
    double frequency = 1e9;
    double power = -140.0;
    std::string waveform = "OFF";
    std::string duration = "COUNt";
    double timeOrCount = 1.0;
    bool outputTrigger = false;
    std::int32_t portBitmap = 1;
};

struct StepRequest {
    std::string waveform;
    std::string fallbackWaveform;
    std::uint32_t number = 1;  // N
    double frequency = 0.0;
    double power = 0.0;
    double stepTime = 0.0;
    bool skip = false;
    bool burst = false;
    bool leadIn = false;
};

}  // namespace kelpa

class KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile {
  public:
    KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile();

    void SetNumSteps(std::uint32_t count);
    void SetStep(std::uint32_t number, const kelpa::SourceStep& step);
    void SetStepDuration(std::uint32_t number, const std::string& duration);
    void ConfigureStep(const kelpa::StepRequest& request);
    void WriteSequence(std::string& text) const;
    std::string Sequence() const;

    const std::vector<kelpa::SourceStep>& Steps() const { return m_Steps; }
    const std::string& CurrentWaveform() const { return m_CurrentWaveform; }

  private:
    std::string m_CurrentWaveform;
    std::vector<kelpa::SourceStep> m_Steps;
};
