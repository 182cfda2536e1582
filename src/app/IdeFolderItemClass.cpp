// The class item of the "IDE Items" menu: SSFolderitem written in the IDE's own language, member
// by member, so that a developer can paste the same security-scoped file reference into an
// application of their own.
#include "app/IdeClipboardContainer.h"
#include "app/IdeItems.h"

#include <QStringList>

namespace IdeItems {

namespace {

// Goes out as the Enco field with each list of source lines and each member. It has to agree with
// Strn, which writes its text as UTF-8.
constexpr quint32 Utf8Encoding = 134217984;
// Group ids count up from here in the order the groups open: the Destructor takes 111368, its
// source group 111369, StartAccess 111370. A member added in the middle shifts the ids of all
// groups after it.
constexpr quint32 FirstGroupId = 111368;

// One method of the generated class. The signature is held twice, in Parameters and Result and
// again in the first line of Source, and the two are not compared, so change them together. The
// pointers own nothing; they point at string literals, which last as long as the program.
struct Method
{
    const char* Name;
    const char* Parameters;
    // Empty for a Sub, constructors included; the rslt field is written all the same.
    const char* Result;
    // In this table 33 goes with the methods whose source begins with Private, 4096 with the
    // constructors and 0 with the rest.
    quint32 Flag;
    // The complete text from the Sub or Function line to its End line, one entry per line and
    // without line endings.
    QStringList Source;
};

// A Declare at class level, which the generated methods can call by name without declaring it
// again. Library repeats the Lib clause of Declaration, and Parameters and Result repeat its
// signature, so an edit to one belongs in the others too.
struct ExternalMethod
{
    const char* Name;
    const char* Parameters;
    const char* Result;
    const char* Library;
    QString Declaration;
};

// One row of the VwBh group. A Visible of false or a null Default leaves the matching field out
// altogether instead of writing a zero or an empty text.
struct InspectorEntry
{
    const char* Name;
    bool Visible;
    const char* Group;
    // Text whatever the Type, since it goes out through Strn.
    const char* Default; // null: none
    const char* Type;
};

// The URL is made from the item's own path wherever the item gets a file without one.
const QStringList UrlFromPath = {
    QStringLiteral("  If CFURL = Nil Then"),
    QStringLiteral("    Declare Function CFURLCreateWithFileSystemPath Lib \"CoreFoundation\" (allocator As Ptr, "
                   "path As CFStringRef, style As Integer, isDirectory As Boolean) As Ptr"),
    QStringLiteral("    CFURL = CFURLCreateWithFileSystemPath(Nil, Self.NativePath, 0, Self.IsFolder)"),
    QStringLiteral("  End If"),
};

// Joins blocks of source in the order given, so that UrlFromPath can sit in the middle of a
// method. The constructor without parameters comes out as 3 + 4 + 1 = 8 lines. Nothing is
// re-indented, so a shared block must already have the indentation of the place it lands in.
QStringList lines(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    return all;
}

// The methods in the order they are written to the item. In the generated class CFURL stands for
// one retain: the copy constructor takes its own with CFRetain, FromBookmark hands over the one it
// got by resolving, and the Destructor gives it back. Generated code that assigns CFURL must
// therefore release the old value first, as the Bookmark setter does, or know that it is Nil.
QList<Method> methods()
{
    // FromBookmark builds its result with SecurityScoped True because False would make that
    // constructor assign Bookmark, whose setter calls FromBookmark again without end. The URL made
    // there from the path is then swapped for the resolved one, which is the one that can carry
    // the security scope. The constructor taking a bookmark string sets SecurityScoped before
    // Bookmark, because the setter's FromBookmark reads it: 1024 as the option for a scoped item
    // in the sandbox, otherwise 0.
    return {
        {"Destructor",
         "",
         "",
         0,
         {
             QStringLiteral("Sub Destructor()"),
             QStringLiteral("  // The item holds one retain on its URL."),
             QStringLiteral("  // Items copied from this one took retains of their own."),
             QStringLiteral("  If CFURL <> Nil Then"),
             QStringLiteral("    CFRelease(CFURL)"),
             QStringLiteral("    CFURL = Nil"),
             QStringLiteral("  End If"),
             QStringLiteral("End Sub"),
         }},
        {"StartAccess",
         "",
         "Boolean",
         0,
         {
             QStringLiteral("Function StartAccess() As Boolean"),
             QStringLiteral("  // Call before each use of the file, and StopAccess once after it."),
             QStringLiteral("  // Outside the sandbox, or for an item that is not security-scoped,"),
             QStringLiteral("  // there is nothing to start."),
             QStringLiteral("  // Every successful start is to be balanced by one stop: the class"),
             QStringLiteral("  // keeps no count of its own."),
             QStringLiteral("  If Not SecurityScoped Or Not isSandboxed Then Return True"),
             QStringLiteral("  If CFURL = Nil Then Return False"),
             QStringLiteral("  Declare Function CFURLStartAccessingSecurityScopedResource Lib \"CoreFoundation\" "
                            "(url As Ptr) As Boolean"),
             QStringLiteral("  Return CFURLStartAccessingSecurityScopedResource(CFURL)"),
             QStringLiteral("End Function"),
         }},
        {"StopAccess",
         "",
         "",
         0,
         {
             QStringLiteral("Sub StopAccess()"),
             QStringLiteral("  // Ends the access that StartAccess began. SecurityScoped is not looked"),
             QStringLiteral("  // at here: an item made without scope may still hold an access."),
             QStringLiteral("  If CFURL = Nil Or Not isSandboxed Then Return"),
             QStringLiteral("  Declare Sub CFURLStopAccessingSecurityScopedResource Lib \"CoreFoundation\" "
                            "(url As Ptr)"),
             QStringLiteral("  CFURLStopAccessingSecurityScopedResource(CFURL)"),
             QStringLiteral("End Sub"),
         }},
        {"FromBookmark",
         "Bookmark As MemoryBlock",
         "SSFolderitem",
         33,
         {
             QStringLiteral("Private Function FromBookmark(Bookmark As MemoryBlock) As SSFolderitem"),
             QStringLiteral("  // A new item for what the bookmark resolves to, or Nil. The security"),
             QStringLiteral("  // scope is asked for only by a scoped item in the sandbox."),
             QStringLiteral("  Declare Function CFDataCreate Lib \"CoreFoundation\" (allocator As Ptr, bytes As Ptr, "
                            "length As Integer) As Ptr"),
             QStringLiteral("  Declare Function CFURLCreateByResolvingBookmarkData Lib \"CoreFoundation\" "
                            "(allocator As Ptr, data As Ptr, options As UInt32, relativeTo As Ptr, "
                            "properties As Ptr, ByRef isStale As Boolean, ByRef err As Ptr) As Ptr"),
             QStringLiteral("  Declare Function CFURLCopyFileSystemPath Lib \"CoreFoundation\" (url As Ptr, "
                            "style As Integer) As CFStringRef"),
             QStringLiteral("  Declare Function CFErrorCopyFailureReason Lib \"CoreFoundation\" (err As Ptr) "
                            "As CFStringRef"),
             QStringLiteral("  Const kCFURLBookmarkResolutionWithSecurityScope = 1024"),
             QStringLiteral("  Const kCFURLPOSIXPathStyle = 0"),
             QStringLiteral(""),
             QStringLiteral("  Dim options As UInt32 = 0"),
             QStringLiteral("  If SecurityScoped And isSandboxed Then"),
             QStringLiteral("    options = kCFURLBookmarkResolutionWithSecurityScope"),
             QStringLiteral("  End If"),
             QStringLiteral("  Dim size As Integer = 0"),
             QStringLiteral("  If Bookmark <> Nil Then size = Bookmark.Size"),
             QStringLiteral("  Dim data As Ptr = CFDataCreate(Nil, Bookmark, size)"),
             QStringLiteral("  Dim isStale As Boolean"),
             QStringLiteral("  Dim err As Ptr"),
             QStringLiteral("  Dim url As Ptr = CFURLCreateByResolvingBookmarkData(Nil, data, options, Nil, Nil, "
                            "isStale, err)"),
             QStringLiteral("  If err <> Nil Then"),
             QStringLiteral("    System.Log(System.LogLevelError, \"SSFolderitem: \" + CFErrorCopyFailureReason(err))"),
             QStringLiteral("    CFRelease(err)"),
             QStringLiteral("  End If"),
             QStringLiteral("  If data <> Nil Then CFRelease(data)"),
             QStringLiteral("  If url = Nil Then Return Nil"),
             QStringLiteral(""),
             QStringLiteral("  // A stale bookmark that still resolves is used as it is."),
             QStringLiteral("  // Resolving follows the file to its new path;"),
             QStringLiteral("  // the bookmark itself stays as it was given."),
             QStringLiteral("  Dim path As String = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)"),
             QStringLiteral("  Dim item As New SSFolderitem(New FolderItem(path, FolderItem.PathTypeNative), True)"),
             QStringLiteral("  If item.CFURL <> Nil Then CFRelease(item.CFURL)"),
             QStringLiteral("  item.CFURL = url"),
             QStringLiteral("  Return item"),
             QStringLiteral("End Function"),
         }},
        {"Constructor",
         "source As SSFolderitem",
         "",
         4096,
         {
             QStringLiteral("Sub Constructor(source As SSFolderitem)"),
             QStringLiteral("  // Takes the source's file and URL, but neither its bookmark nor"),
             QStringLiteral("  // its SecurityScoped."),
             QStringLiteral("  If source = Nil Then"),
             QStringLiteral("    Super.Constructor()"),
             QStringLiteral("    Return"),
             QStringLiteral("  End If"),
             QStringLiteral("  Super.Constructor(source)"),
             QStringLiteral("  If source.CFURL <> Nil Then"),
             QStringLiteral("    Declare Function CFRetain Lib \"CoreFoundation\" (obj As Ptr) As Ptr"),
             QStringLiteral("    CFURL = CFRetain(source.CFURL)"),
             QStringLiteral("  End If"),
             QStringLiteral("End Sub"),
         }},
        {"Constructor",
         "bookmark As String,SecurityScoped As Boolean=true",
         "",
         4096,
         {
             QStringLiteral("Sub Constructor(bookmark As String, SecurityScoped As Boolean = true)"),
             QStringLiteral("  // The item a stored bookmark refers to. Callers decode the stored"),
             QStringLiteral("  // Base64 text and pass the bytes, with SecurityScoped True."),
             QStringLiteral("  Super.Constructor()"),
             QStringLiteral("  Self.SecurityScoped = SecurityScoped"),
             QStringLiteral("  Self.Bookmark = bookmark"),
             QStringLiteral("End Sub"),
         }},
        {"constructor", "source As FolderItem,SecurityScoped as Boolean=true", "", 4096,
         lines({
             {
                 QStringLiteral("Sub constructor(source As FolderItem, SecurityScoped as Boolean = true)"),
                 QStringLiteral("  If source = Nil Then"),
                 QStringLiteral("    Super.Constructor()"),
                 QStringLiteral("  Else"),
                 QStringLiteral("    Super.Constructor(source)"),
                 QStringLiteral("  End If"),
             },
             UrlFromPath,
             {
                 QStringLiteral("  // False makes the bookmark now, while the file has just been handed"),
                 QStringLiteral("  // over, and re-resolves the item from it. The property stays True."),
                 QStringLiteral("  If Not SecurityScoped Then"),
                 QStringLiteral("    Self.Bookmark = Self.Bookmark"),
                 QStringLiteral("  End If"),
                 QStringLiteral("End Sub"),
             },
         })},
        {"constructor", "", "", 4096,
         lines({{QStringLiteral("Sub constructor()"), QStringLiteral("  Super.Constructor()"),
                 QStringLiteral("  // No file yet: the URL is made when the item is given a path.")},
                UrlFromPath,
                {QStringLiteral("End Sub")}})},
        {"Constructor", "Path As String, pathMode As Integer", "", 4096,
         lines({{QStringLiteral("Sub Constructor(Path As String, pathMode As Integer)"),
                 QStringLiteral("  Super.Constructor(Path, pathMode)"),
                 QStringLiteral("  // The path is read as pathMode says: native, shell or URL path.")},
                UrlFromPath,
                {QStringLiteral("End Sub")}})},
        {"isSandboxed",
         "",
         "Boolean",
         0,
         {
             QStringLiteral("Function isSandboxed() As Boolean"),
             QStringLiteral("  // The program is sandboxed when its code signature carries the App"),
             QStringLiteral("  // Sandbox entitlement. Asked once per run; every item shares the answer."),
             QStringLiteral("  Static checked As Boolean"),
             QStringLiteral("  Static answer As Boolean"),
             QStringLiteral("  If Not checked Then"),
             QStringLiteral("    answer = checkSigForReq(\"entitlement[\"\"com.apple.security.app-sandbox\"\"] "
                            "exists\")"),
             QStringLiteral("    checked = True"),
             QStringLiteral("  End If"),
             QStringLiteral("  Return answer"),
             QStringLiteral("End Function"),
         }},
        {"checkSigForReq",
         "req As string",
         "Boolean",
         33,
         {
             QStringLiteral("Private Function checkSigForReq(req As string) As Boolean"),
             QStringLiteral("  // True when the running program's code meets the requirement; any"),
             QStringLiteral("  // error (an unsigned build, say) counts as not met."),
             QStringLiteral("  // The requirement is text in the code-signing requirement language."),
             QStringLiteral("  Dim code As Ptr"),
             QStringLiteral("  Dim requirement As Ptr"),
             QStringLiteral("  Dim ok As Boolean = (SecCodeCopySelf(0, code) = 0)"),
             QStringLiteral("  If ok Then ok = (SecRequirementCreateWithString(req, 0, requirement) = 0)"),
             QStringLiteral("  If ok Then ok = (SecCodeCheckValidity(code, 0, requirement) = 0)"),
             QStringLiteral("  If requirement <> Nil Then CFRelease(requirement)"),
             QStringLiteral("  If code <> Nil Then CFRelease(code)"),
             QStringLiteral("  Return ok"),
             QStringLiteral("End Function"),
         }},
    };
}

// What the generated methods call without a Declare of their own. checkSigForReq calls
// SecCodeCopySelf, SecRequirementCreateWithString and SecCodeCheckValidity in that order, going on
// only while each returns 0. CFRelease is shared by the methods and both Bookmark accessors.
QList<ExternalMethod> externalMethods()
{
    // The byref parameters receive the objects that SecRequirementCreateWithString and
    // SecCodeCopySelf create, which the caller has to release. CFRelease is a Sub, hence its empty
    // result.
    return {
        {"SecRequirementCreateWithString", "text as cfstringref, flags as integer, byref requirement as ptr", "Integer",
         "Security",
         QStringLiteral("Private Declare Function SecRequirementCreateWithString Lib \"Security\" (text as "
                        "cfstringref, flags as integer, byref requirement as ptr) As Integer")},
        {"SecCodeCheckValidity", "code as ptr, flags as integer, requirement as ptr", "Integer", "Security",
         QStringLiteral("Private Declare Function SecCodeCheckValidity Lib \"Security\" (code as ptr, flags as "
                        "integer, requirement as ptr) As Integer")},
        {"SecCodeCopySelf", "flags as integer, byref proc as ptr", "Integer", "Security",
         QStringLiteral("Private Declare Function SecCodeCopySelf Lib \"Security\" (flags as integer, byref proc as "
                        "ptr) As Integer")},
        {"CFRelease", "obj as ptr", "", "Cocoa",
         QStringLiteral("Private Declare Sub CFRelease Lib \"Cocoa\" (obj as ptr)")},
    };
}

// Assigning Bookmark rebuilds the item in place. The old URL is released first because the copy
// constructor overwrites CFURL without releasing it. The temporary item holds one retain on the
// new URL and Constructor(resolved) takes another, so the URL outlives the temporary. The cast in
// SSFolderitem(Nil) picks the overload that takes an SSFolderitem, which leaves an empty item for
// Nil. The bytes go straight to mBookmark, since assigning Bookmark here would enter this setter
// again.
const QStringList BookmarkSetter = {
    QStringLiteral("Set"),
    QStringLiteral("  // The item follows what the bytes resolve to. The bytes are kept even"),
    QStringLiteral("  // when they do not resolve, so that they are saved again unchanged."),
    QStringLiteral("  If CFURL <> Nil Then"),
    QStringLiteral("    CFRelease(CFURL)"),
    QStringLiteral("    CFURL = Nil"),
    QStringLiteral("  End If"),
    QStringLiteral("  Dim resolved As SSFolderitem = FromBookmark(value)"),
    QStringLiteral("  If resolved <> Nil Then"),
    QStringLiteral("    Constructor(resolved)"),
    QStringLiteral("  Else"),
    QStringLiteral("    Constructor(SSFolderitem(Nil))"),
    QStringLiteral("  End If"),
    QStringLiteral("  mBookmark = value"),
    QStringLiteral("End Set"),
};

// Reading Bookmark has side effects: it may create the URL and fills mBookmark. UrlFromPath comes
// before the creation call, which needs a URL to work on. A scoped item in the sandbox passes 2048
// + 256 = 2304 as options, any other item 0. The bytes are taken before CFRelease(data), because
// the pointer from CFDataGetBytePtr is good only while data lives. The list itself is built at
// program start from UrlFromPath, so it has to stay below that list in the file.
const QStringList BookmarkGetter = lines({
    {
        QStringLiteral("Get"),
        QStringLiteral("  // Made once: an item that has moved since keeps the bookmark it had."),
        QStringLiteral("  // Inside the sandbox the bookmark carries the security scope, so that"),
        QStringLiteral("  // a later run may reach the file again after StartAccess."),
        QStringLiteral("  If mBookmark <> \"\" Then Return mBookmark"),
        QStringLiteral("  Declare Function CFURLCreateBookmarkData Lib \"CoreFoundation\" (allocator As Ptr, "
                       "url As Ptr, options As UInt32, keys As Ptr, relativeTo As Ptr, ByRef err As Ptr) As Ptr"),
        QStringLiteral("  Declare Function CFDataGetLength Lib \"CoreFoundation\" (data As Ptr) As Integer"),
        QStringLiteral("  Declare Function CFDataGetBytePtr Lib \"CoreFoundation\" (data As Ptr) As Ptr"),
        QStringLiteral("  Declare Function CFErrorCopyDescription Lib \"CoreFoundation\" (err As Ptr) As CFStringRef"),
        QStringLiteral("  Const kCFURLBookmarkCreationWithSecurityScope = 2048"),
        QStringLiteral("  Const kCFURLBookmarkCreationPreferFileIDResolutionMask = 256"),
        QStringLiteral(""),
    },
    UrlFromPath,
    {
        QStringLiteral("  Dim options As UInt32 = 0"),
        QStringLiteral("  If SecurityScoped And isSandboxed Then"),
        QStringLiteral("    options = kCFURLBookmarkCreationWithSecurityScope + "
                       "kCFURLBookmarkCreationPreferFileIDResolutionMask"),
        QStringLiteral("  End If"),
        QStringLiteral("  Dim err As Ptr"),
        QStringLiteral("  Dim data As Ptr = CFURLCreateBookmarkData(Nil, CFURL, options, Nil, Nil, err)"),
        QStringLiteral("  If err <> Nil Then"),
        QStringLiteral("    MsgBox CFErrorCopyDescription(err)"),
        QStringLiteral("    CFRelease(err)"),
        QStringLiteral("  End If"),
        QStringLiteral("  // Nothing is kept, so the next read tries again."),
        QStringLiteral("  If data = Nil Then Return \"\""),
        QStringLiteral("  Dim bytes As MemoryBlock = CFDataGetBytePtr(data)"),
        QStringLiteral("  mBookmark = bytes.StringValue(0, CFDataGetLength(data))"),
        QStringLiteral("  CFRelease(data)"),
        QStringLiteral("  Return mBookmark"),
        QStringLiteral("End Get"),
    },
});

// Written in this order. Index gives Name, Vsbl 1, PrGp "ID", PVal "-2147483648" and type
// "Integer"; AbsolutePath gives Name, PrGp "Behavior", type "String" and vbET, with neither Vsbl
// nor PVal. Of the properties the class adds, Bookmark and SecurityScoped have a row, while CFURL
// and mBookmark have none.
const QList<InspectorEntry> InspectorEntries = {
    {"AbsolutePath", false, "Behavior", nullptr, "String"},
    {"Alias", false, "Behavior", "0", "Boolean"},
    {"Count", false, "Behavior", "0", "Integer"},
    {"Directory", false, "Behavior", "0", "Boolean"},
    {"DisplayName", false, "Behavior", nullptr, "String"},
    {"Exists", false, "Behavior", "0", "Boolean"},
    {"ExtensionVisible", false, "Behavior", "0", "Boolean"},
    {"Group", false, "Behavior", nullptr, "String"},
    {"Index", true, "ID", "-2147483648", "Integer"},
    {"IsReadable", false, "Behavior", "0", "Boolean"},
    {"IsWriteable", false, "Behavior", "0", "Boolean"},
    {"LastErrorCode", false, "Behavior", "0", "Integer"},
    {"Left", true, "Position", "0", "Integer"},
    {"Locked", false, "Behavior", "0", "Boolean"},
    {"MacCreator", false, "Behavior", nullptr, "String"},
    {"MacDirID", false, "Behavior", "0", "Integer"},
    {"MacType", false, "Behavior", nullptr, "String"},
    {"MacVRefNum", false, "Behavior", "0", "Integer"},
    {"Name", true, "ID", nullptr, "String"},
    {"Owner", false, "Behavior", nullptr, "String"},
    {"ResourceForkLength", false, "Behavior", "0", "Integer"},
    {"ShellPath", false, "Behavior", nullptr, "String"},
    {"Super", true, "ID", nullptr, "String"},
    {"Top", true, "Position", "0", "Integer"},
    {"Type", false, "Behavior", nullptr, "String"},
    {"URLPath", false, "Behavior", nullptr, "String"},
    {"Visible", false, "Behavior", "0", "Boolean"},
    {"NativePath", false, "Behavior", nullptr, "String"},
    {"Bookmark", false, "Behavior", nullptr, "String"},
    {"SecurityScoped", false, "Behavior", "true", "Boolean"},
};

// Reads each byte as one Latin-1 character. The table strings are plain ASCII, where that makes no
// difference; text with other letters belongs in a QStringLiteral, as in the source lists.
QString text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Writes a complete group and closes it itself. Each line becomes a srcl field, and an empty
// string still makes one, so blank lines in the source survive. For the single line "End Sub" the
// group's byte count is 4 for the id, 12 for Enco and 12 + 7 + 1 for the text, 36 in all.
void sourceGroup(IdeClipboardContainer& item, const char* tag, const QStringList& source)
{
    item.OpenGroup(tag);
    item.Int("Enco", Utf8Encoding);
    for (const QString& line : source)
        item.Strn("srcl", line);
    item.CloseGroup();
}

// The fields every method, external method and property starts with.
void memberHead(IdeClipboardContainer& item, const QString& name, const QStringList& source)
{
    // Members use the tag name in lower case, while the class itself and the inspector rows use
    // Name. Tags go out byte for byte, so the case has to be kept.
    item.Strn("name", name);
    // An empty text is still a field of 12 bytes: tag, type and a count of 0.
    item.Strn("Comp", QString());
    item.Int("Vsbl", 1);
    sourceGroup(item, "sorc", source);
    item.Int("Enco", Utf8Encoding);
}

// Opens the member's group and leaves it open, so that the caller can add fields of its own and
// must then call CloseGroup. Ordinary methods (Meth) and external ones (XMth) share the fields up
// to rslt; the external ones go on with their library.
void method(IdeClipboardContainer& item, const char* tag, const char* name, const QStringList& source, quint32 flag,
            const char* parameters, const char* result)
{
    item.OpenGroup(tag);
    memberHead(item, text(name), source);
    item.Strn("Alas", QString());
    item.Int("flag", flag);
    item.Int("shrd", 0);
    item.Strn("parm", text(parameters));
    item.Strn("rslt", text(result));
}

// Leaves its Prop group open as method does, which lets Bookmark put its setter and getter inside.
// The declaration can say more than name and type: SecurityScoped has the source line
// "SecurityScoped As Boolean", while decl also carries "= true".
void property(IdeClipboardContainer& item, const char* name, const char* type, const char* declaration, quint32 flag)
{
    item.OpenGroup("Prop");
    const QString nameText = text(name);
    // Two source lines, the second one empty: "CFURL As ptr" and a blank line for CFURL.
    memberHead(item, nameText, {nameText + QStringLiteral(" As ") + text(type), QString()});
    item.Strn("decl", text(declaration));
    item.Int("flag", flag);
    item.Int("shrd", 0);
}

} // namespace

// Assembles the item in a fixed sequence: class fields, methods, external methods, properties,
// inspector rows, and the CFRange structure. It works from constant tables and fixed ids, so
// repeated calls give the same bytes. Each use of method or property is paired with one CloseGroup
// here; with one missing, the members after it would nest inside that group and Bytes would throw
// Failure.
QByteArray SecurityScopedFolderItemClass()
{
    IdeClipboardContainer item("pObj", 678688834, FirstGroupId);
    item.Strn("Name", QStringLiteral("SSFolderitem"));
    item.Int("Cont", 897928644);
    item.Strn("pasw", QString());
    item.Int("bCls", 1);
    // The generated source leans on this superclass for its Super.Constructor calls and for
    // NativePath and IsFolder.
    item.Strn("Supr", QStringLiteral("FolderItem"));
    item.Int("flag", 1);
    item.Int("bNtr", 0);
    // The one place where Comp holds a text; the members and CFRange write it empty.
    item.Strn("Comp", QStringLiteral("not TargetWeb"));

    // The temporary list lives until the loop ends, so m can refer into it without a copy.
    for (const Method& m : methods()) {
        method(item, "Meth", m.Name, m.Source, m.Flag, m.Parameters, m.Result);
        item.CloseGroup();
    }
    for (const ExternalMethod& m : externalMethods()) {
        // The braces make a list of one source line from the declaration. The flag is the one the
        // Private methods have.
        method(item, "XMth", m.Name, {m.Declaration}, 33, m.Parameters, m.Result);
        // The trailing space makes the tag four characters long; without it AppendTag would throw
        // Failure.
        item.Strn("Lib ", text(m.Library));
        item.Int("Soft", 0);
        item.CloseGroup();
    }

    // Kept as a bare ptr, so the generated code has to count its references by hand with CFRetain
    // and CFRelease.
    property(item, "CFURL", "ptr", "CFURL As ptr", 33);
    item.CloseGroup();
    // The two accessor groups go inside the still open Prop group, setter first. The value they
    // work on is kept in mBookmark, which is a property of its own further down.
    property(item, "Bookmark", "String", "Bookmark As String", 0);
    sourceGroup(item, "CPrs", BookmarkSetter);
    sourceGroup(item, "CPrg", BookmarkGetter);
    item.CloseGroup();
    // Of the constructors, only the one taking a bookmark string assigns this property. Items made
    // by the others start with the true given in the declaration.
    property(item, "SecurityScoped", "Boolean", "SecurityScoped As Boolean = true", 0);
    item.CloseGroup();
    // Holds the bytes behind Bookmark. Empty means that no bookmark has been made yet, which is
    // what the getter tests.
    property(item, "mBookmark", "String", "mBookmark As String", 33);
    item.CloseGroup();

    // The rows nest inside this group. CloseGroup takes the innermost open group, so the call in
    // the loop ends a row and the one after the loop ends VwBh, whose byte count is filled in only
    // then and covers all the rows.
    item.OpenGroup("VwBh");
    for (const InspectorEntry& entry : InspectorEntries) {
        item.OpenGroup("VwPr");
        const QString name = text(entry.Name);
        item.Strn("Name", name);
        if (entry.Visible)
            item.Int("Vsbl", 1);
        item.Strn("PrGp", text(entry.Group));
        if (entry.Default)
            item.Strn("PVal", text(entry.Default));
        const QString type = text(entry.Type);
        item.Strn("type", type);
        // Name and Super are of type String too but get no vbET; the other String rows, such as
        // NativePath and Bookmark, do.
        if (type == QLatin1String("String") && name != QLatin1String("Name") && name != QLatin1String("Super"))
            item.Strn("vbET", QStringLiteral("MultiLineEditor"));
        item.CloseGroup();
    }
    item.CloseGroup();

    item.OpenGroup("Strx");
    item.Int("Enco", Utf8Encoding);
    item.Strn("name", QStringLiteral("CFRange"));
    item.Int("flag", 0);
    // The name is written a second time. From here to sorc the fields are those of memberHead, but
    // that helper would add another Enco after the source group, which this group does not have.
    item.Strn("name", QStringLiteral("CFRange"));
    item.Strn("Comp", QString());
    item.Int("Vsbl", 1);
    // One source line for each field of the structure.
    sourceGroup(item, "sorc", {QStringLiteral("Start as int32"), QStringLiteral("Length as int32")});
    item.CloseGroup();

    // The result is a multiple of 1024 plus 24 bytes, 20 for the header and 4 for the end mark.
    // Unlike the build scripts, it is not filled up to a fixed size.
    return item.Bytes();
}

} // namespace IdeItems
