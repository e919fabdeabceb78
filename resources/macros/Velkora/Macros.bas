REM Velkora's document macros. The program calls them by name on an open
REM document with up to 16 texts. Each one records its name, its texts and
REM the date and time in the document: at its placeholder [[name]] when the
REM document has one, else on a new last line, and in the document property
REM named after it. On a document opened read-only, which is never saved, it
REM also stores a filled copy as PDF in the folder "out" beside the document,
REM named after the document and the macro (out/letter-PendingReview.pdf), so
REM that its effect shows. It returns True when that is done and False when
REM anything failed; its errors never reach the user as Basic messages.
Option Explicit

REM The program passes 1 to 16 texts, or none: the macros take 16 optional
REM arguments and record those that were given.

Function DocPending(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    DocPending = RecordCall("DocPending", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function PendingReview(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    PendingReview = RecordCall("PendingReview", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function PendingSchedule(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    PendingSchedule = RecordCall("PendingSchedule", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function HandlePurchase(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    HandlePurchase = RecordCall("HandlePurchase", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function HandleInvoice(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    HandleInvoice = RecordCall("HandleInvoice", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function HandleActive(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    HandleActive = RecordCall("HandleActive", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function HandleStarting(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    HandleStarting = RecordCall("HandleStarting", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function HandleEnding(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    HandleEnding = RecordCall("HandleEnding", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function CreatedAppointment(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    CreatedAppointment = RecordCall("CreatedAppointment", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Function CreatedDocument(Optional a1, Optional a2, Optional a3, Optional a4, Optional a5, Optional a6, Optional a7, Optional a8, _
        Optional a9, Optional a10, Optional a11, Optional a12, Optional a13, Optional a14, Optional a15, Optional a16) As Boolean
    CreatedDocument = RecordCall("CreatedDocument", Array(a1, a2, a3, a4, a5, a6, a7, a8, _
        a9, a10, a11, a12, a13, a14, a15, a16))
End Function

Private Function RecordCall(sName As String, args As Variant) As Boolean
    On Error GoTo Failed
    Dim oDoc As Object
    Dim sArgs As String
    Dim sStamp As String
    Dim i As Integer
    oDoc = ThisComponent
    For i = LBound(args) To UBound(args)
        If IsMissing(args(i)) Then Exit For
        If i > LBound(args) Then sArgs = sArgs & ", "
        sArgs = sArgs & CStr(args(i))
    Next i
    sStamp = Format(Now(), "yyyy-mm-dd hh:mm:ss")
    WriteLine(oDoc, "[[" & sName & "]]", sName & " " & sStamp & ": " & sArgs)
    WriteProperty(oDoc, sName, sStamp & ": " & sArgs)
    If oDoc.isReadonly() Then WritePdfCopy(oDoc, sName)
    RecordCall = True
    Exit Function
Failed:
    RecordCall = False
End Function

REM Replaces the placeholder, or appends the line as a new last paragraph.
Private Sub WriteLine(oDoc As Object, sPlaceholder As String, sLine As String)
    Dim oSearch As Object
    Dim oFound As Object
    Dim oText As Object
    oSearch = oDoc.createSearchDescriptor()
    oSearch.SearchString = sPlaceholder
    oSearch.SearchCaseSensitive = True
    oFound = oDoc.findFirst(oSearch)
    If IsNull(oFound) Then
        oText = oDoc.getText()
        oText.insertControlCharacter(oText.getEnd(), com.sun.star.text.ControlCharacter.PARAGRAPH_BREAK, False)
        oText.insertString(oText.getEnd(), sLine, False)
    Else
        oFound.setString(sLine)
    End If
End Sub

REM Sets the user-defined document property sName, adding it when missing.
Private Sub WriteProperty(oDoc As Object, sName As String, sValue As String)
    Dim oProps As Object
    oProps = oDoc.getDocumentProperties().getUserDefinedProperties()
    If oProps.getPropertySetInfo().hasPropertyByName(sName) Then
        oProps.setPropertyValue(sName, sValue)
    Else
        oProps.addProperty(sName, com.sun.star.beans.PropertyAttribute.REMOVABLE, sValue)
    End If
End Sub

REM Stores the document as it now reads as PDF: out/<document>-<macro>.pdf in
REM the document's folder, the folder made when missing, an older copy replaced.
Private Sub WritePdfCopy(oDoc As Object, sName As String)
    Dim sUrl As String
    Dim sFolder As String
    Dim sFile As String
    Dim iSlash As Integer
    Dim iDot As Integer
    Dim i As Integer
    Dim oFiles As Object
    Dim aArgs(1) As New com.sun.star.beans.PropertyValue
    sUrl = oDoc.getURL()
    For i = 1 To Len(sUrl)
        If Mid(sUrl, i, 1) = "/" Then iSlash = i
    Next i
    sFolder = Left(sUrl, iSlash) & "out"
    sFile = Mid(sUrl, iSlash + 1)
    For i = 1 To Len(sFile)
        If Mid(sFile, i, 1) = "." Then iDot = i
    Next i
    If iDot > 1 Then sFile = Left(sFile, iDot - 1)
    oFiles = createUnoService("com.sun.star.ucb.SimpleFileAccess")
    If Not oFiles.exists(sFolder) Then oFiles.createFolder(sFolder)
    aArgs(0).Name = "FilterName"
    aArgs(0).Value = "writer_pdf_Export"
    aArgs(1).Name = "Overwrite"
    aArgs(1).Value = True
    oDoc.storeToURL(sFolder & "/" & sFile & "-" & sName & ".pdf", aArgs())
End Sub
