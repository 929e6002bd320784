// Export and import of JDF job ticket files for the print dialog: the container that carries the
// dialog's settings, special pages and media catalog into a ticket file and the settings of a
// ticket file back out, the importer that reads a file, and the range items' exponents.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace job_ticket_generator {

// Special-page type codes of the container: which kind of record a special-page setting
// belongs to. Insertions and tab-stock index pages share one code and one running index.
enum E_SPECIAL_PAGES_TYPE : int {
    SPECIAL_PAGES_TYPE_EXCEPTION = 0,
    SPECIAL_PAGES_TYPE_RESERVED1 = 1,
    SPECIAL_PAGES_TYPE_CHAPTER = 2,
    SPECIAL_PAGES_TYPE_FRONTCOVER = 3,
    SPECIAL_PAGES_TYPE_BACKCOVER = 4,
    SPECIAL_PAGES_TYPE_RESERVED5 = 5,
    SPECIAL_PAGES_TYPE_INSERTION = 6,
};
inline constexpr int kSpecialPagesTypeCount = 7;

// Wide characters of the fixed buffer getImportItemSetting fills (its zero included).
inline constexpr std::size_t kImportItemBufferLength = 260;
// Largest ticket file the importer reads, and the largest attribute value it accepts in one.
inline constexpr std::size_t kMaxImportFileSize = 8u * 1024u * 1024u;
inline constexpr std::size_t kMaxImportValueSize = 1024u * 1024u;
// Deepest element nesting the importer accepts (our own tickets nest five levels).
inline constexpr int kMaxImportDepth = 32;

// A ticket file the importer cannot read as a JDF ticket; what() says why, for the user.
class JobTicketImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The container between the dialog and the ticket library: filled by the dialog for an export,
// filled by the importer for an import. Used on one thread.
class JobTicketImportSetting {
public:
    JobTicketImportSetting();
    ~JobTicketImportSetting();
    JobTicketImportSetting(const JobTicketImportSetting&) = delete;
    JobTicketImportSetting& operator=(const JobTicketImportSetting&) = delete;

    // Export side.
    // Adds one item and its value to the export; a second value for the same item is ignored.
    void setExportItemSetting(const std::wstring& itemName, const std::wstring& value);
    // Adds one value of the special-page record of the type code with that running index
    // (from 1); codes outside 0-6 and indexes below 1 are ignored (logged).
    void setExportSpecialPageItemSetting(int typeCode, int index, const std::wstring& key,
                                         const std::wstring& value);
    // Adds one media catalog entry: a JSON object of ticket attribute names to texts; false
    // (and nothing added) when the text is not such an object.
    bool setMediacatalogFromPICAttribute(const std::wstring& json);

    // Import side.
    // Copies the imported value of the item into the buffer of kImportItemBufferLength wide
    // characters, cut to fit for display; false (buffer untouched) when the file gave none.
    bool getImportItemSetting(const std::wstring& itemName, wchar_t* buffer) const;
    // The whole imported value of the item, for storing; nothing when the file gave none.
    std::optional<std::wstring> importItemSetting(const std::wstring& itemName) const;
    // Every imported item and its whole value, by item name.
    const std::map<std::wstring, std::wstring>& importItemSettings() const { return items_; }
    // The number of imported special-page records of the type code; 0 for other codes.
    int getAmountOfSpecialPagesSettings(int typeCode) const;
    // The JSON text of one imported record (index from 0): a null buffer answers its length;
    // a buffer of at least length + 1 wide characters receives the text and its zero. Answers
    // the text's length, 0 for no such record (nothing copied when the buffer is too small).
    std::size_t getImportSpecialPagesSetting(int typeCode, int index, wchar_t* buffer,
                                             std::size_t length) const;
    // The JSON array text of the names the import skipped, with the same two-call pattern.
    std::size_t getErrorPsdItemString(wchar_t* buffer, std::size_t length) const;
    // The names the import skipped, in the order met, each once.
    const std::vector<std::wstring>& skippedNames() const { return skipped_; }

    // What the importer hands over and the exporter reads; the library's own use.
    struct ExportPage {
        int typeCode = 0;
        int index = 0;
        std::vector<std::pair<std::wstring, std::wstring>> values; // in the order set
    };
    struct ImportData {
        std::map<std::wstring, std::wstring> items;
        std::vector<std::wstring> pages[kSpecialPagesTypeCount]; // record JSON texts
        std::vector<std::wstring> skipped;
    };
    const std::vector<std::pair<std::wstring, std::wstring>>& exportItems() const {
        return exportItems_;
    }
    const std::vector<ExportPage>& exportPages() const { return exportPages_; }
    const std::vector<std::map<std::wstring, std::wstring>>& exportMedia() const {
        return exportMedia_;
    }
    // Replaces the import side with the data of one finished import. Never fails.
    void adoptImport(ImportData data);

private:
    std::vector<std::pair<std::wstring, std::wstring>> exportItems_;
    std::vector<ExportPage> exportPages_;
    std::vector<std::map<std::wstring, std::wstring>> exportMedia_;
    std::map<std::wstring, std::wstring> items_;
    std::vector<std::wstring> pages_[kSpecialPagesTypeCount];
    std::vector<std::wstring> skipped_;
};

// Reads a ticket file into a container.
class JobTicketImporter {
public:
    // A new importer; the text is reserved and not used.
    static std::shared_ptr<JobTicketImporter> createObject(const std::wstring& reserved);

    // Reads the ticket file at path into the container's import side: true when every setting
    // of the file was taken, false when some were skipped (the container then names them).
    // The custom paper table given stays the custom paper table (custom papers belong to the
    // queue); option devices are the installed accessories as a JSON object (item to value);
    // media names the queue's media catalog ids as a JSON array ("" for none), and a media
    // setting naming another medium is skipped. Throws JobTicketImportError, with the
    // container unchanged, when the file cannot be read as a JDF ticket (missing, too large,
    // not well-formed, a document type declared, nested too deeply, a value too large, or no
    // JDF root in the JDF namespace).
    bool importJdfSetting(const std::wstring& path, JobTicketImportSetting* container,
                          const std::wstring& customPaperTable,
                          const std::wstring& optionDeviceJson, const std::wstring& mediaNameJson);
    // The same for a ticket text in memory.
    bool importJdfText(const std::string& text, JobTicketImportSetting* container,
                       const std::wstring& customPaperTable, const std::wstring& optionDeviceJson,
                       const std::wstring& mediaNameJson);
};

// The exponents of the range items (stored value = quantity x 10^exponent), set by the dialog
// before an export or import. Used on one thread.
class MagnificationMap {
public:
    // Replaces the exponents with those of the list ("name:exponent;" entries) and answers the
    // map; entries that do not read as a name and a small integer are skipped (logged).
    static MagnificationMap& getInstance(const std::wstring& list);
    // The map as last set (empty before the first list).
    static MagnificationMap& getInstance();

    // The exponent of a range item; nothing for another name.
    std::optional<int> exponent(const std::wstring& itemName) const;
    // The number of range items known.
    std::size_t size() const { return exponents_.size(); }

private:
    std::map<std::wstring, int> exponents_;
};

} // namespace job_ticket_generator
