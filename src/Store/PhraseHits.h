#pragma once

#include <vector>

struct Fts5Context;
struct Fts5ExtensionApi;

// One phrase's hits in a row of an FTS5 walk (the context xQueryPhrase hands its callback), added up as
// bm25 adds them: the weighted number of hits, in column and offset order, and how far into each
// column they reach. The hits are decoded from the position list's own bytes, several times quicker
// than a call per hit, once a row of several hits has read the same both ways; FTS5's reading
// otherwise.
class PhraseHits {
public:
    // The weights of the columns, for the rankings to come.
    void setWeights(std::vector<double> weights);

    // `freq` becomes the row's weighted hit count; each column's `reach` is raised to its last hit's
    // offset plus one. SQLite's result code: SQLITE_CORRUPT for a hit in a column the table lacks.
    int read(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach)
    {
        int rc = 0;
        if (reading_ == Reading::bytes && fromBytes(api, fts, freq, reach, rc))
            return rc;
        return readChecked(api, fts, freq, reach);
    }

    // Whether rows are read from the position lists' bytes (their reading was seen to agree with FTS5's).
    bool readsBytes() const { return reading_ == Reading::bytes; }

private:
    enum class Reading { unchecked, bytes, api };

    int readChecked(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach);
    int fromApi(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach) const;
    // False on anything a well-formed list does not hold, with `reach` raised only by real hits.
    bool fromBytes(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach, int& rc);
    bool readsTheSame(const Fts5ExtensionApi* api, Fts5Context* fts, int& rc);

    std::vector<double> weights_;
    bool wholeWeights_ = false;
    Reading reading_ = Reading::unchecked;
    std::vector<int> checkReach_; // both readings' reach side by side, for the check
};
