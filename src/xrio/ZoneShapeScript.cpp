/*
 * Holds the Visual Basic source of the zone-shape script as one text constant and hands it out
 * unchanged; nothing here runs it. Inside the script, getPoints turns the texts of a zone's
 * settings into an ordered list of lines, and getPointsCount and getPoint each build that list
 * anew and return its length or one entry. No state survives between calls, so an index has a
 * meaning only together with the same seven texts. The order of the AddPoint calls is therefore
 * part of the result: moving one renumbers the lines behind it.
 */
#include "xrio/ZoneShapeScript.h"

namespace {

// Any change to the point rules goes into ZoneShapePoints.cpp as well.
constexpr std::string_view kScript = R"VB(' Version 1.0
' Corner lines of a distance zone polygon from the zone's reach settings and the line and load
' angles. Each point is a line through (_X, _Y) of the R-X plane at _Angle degrees.

Public Const deg2rad As Double = System.Math.PI / 180

Public Class Point
    Public Property _X As Double
    Public Property _Y As Double
    Public Property _Angle As Double

    Public Sub New()
        _X = 0
        _Y = 0
        _Angle = 0
    End Sub

    Public Sub New(x As Double, y As Double, angle As Double)
        _X = x
        _Y = y
        _Angle = angle
    End Sub
End Class

Private Function ToNumber(text As String) As Double
    Dim value As Double = 0
    If text Is Nothing Then Return 0
    If Not Double.TryParse(text.Trim(), System.Globalization.NumberStyles.Float, _
                           System.Globalization.CultureInfo.InvariantCulture, value) Then Return 0
    Return value
End Function

Private Function IsFinite(value As Double) As Boolean
    Return Not (Double.IsNaN(value) OrElse Double.IsInfinity(value))
End Function

' A point of numbers that are not finite is left out: fewer lines are enabled.
Private Sub AddPoint(points As System.Collections.Generic.List(Of Point), x As Double, y As Double, angle As Double)
    If IsFinite(x) AndAlso IsFinite(y) AndAlso IsFinite(angle) Then points.Add(New Point(x, y, angle))
End Sub

Public Function getPoints(x As String, r As String, alpha As String, loadR As String, beta As String, dir As String, showLoadBlock As String) As System.Collections.Generic.List(Of Point)
    Dim points As New System.Collections.Generic.List(Of Point)
    Dim vx As Double = ToNumber(x)
    Dim vr As Double = ToNumber(r)
    Dim va As Double = ToNumber(alpha)
    Dim vl As Double = ToNumber(loadR)
    Dim vb As Double = ToNumber(beta)
    Dim a As Double = va * deg2rad
    Dim b As Double = vb * deg2rad
    Dim yUL As Double = vl * System.Math.Tan(b)
    Dim yUR As Double = vr * System.Math.Sin(b) / System.Math.Sin((va - vb) * deg2rad) * System.Math.Sin(a)
    Dim c As Double = vr - vx / System.Math.Tan(a)
    Dim lb As Boolean = showLoadBlock IsNot Nothing AndAlso showLoadBlock.ToLowerInvariant() = "yes" AndAlso yUL < yUR
    Dim d As String = If(String.IsNullOrEmpty(dir), "", dir.Substring(0, 1))
    If d = "U" Then
        For Each s As Double In New Double() {1, -1}
            If Not lb OrElse vx / System.Math.Tan(b) > c Then AddPoint(points, s * vr, 0, va)
            If lb Then
                If vl < c Then AddPoint(points, 0, 0, 180 - vb)
                AddPoint(points, s * vl, 0, 90)
                If yUL < vx Then AddPoint(points, 0, 0, vb)
                If yUR < vx Then AddPoint(points, s * vr, 0, va)
            End If
            AddPoint(points, 0, s * vx, 180)
            If vx > System.Math.Tan(a) * vr Then AddPoint(points, 0, 0, 90)
        Next
    ElseIf d = "F" OrElse d = "R" Then
        Dim s As Double = If(d = "F", 1.0, -1.0)
        AddPoint(points, 0, 0, -43)
        AddPoint(points, s * vr, 0, va)
        If lb Then
            If vl < vr AndAlso vl * System.Math.Tan(b) < (vr - vl) * System.Math.Tan(a) Then AddPoint(points, 0, 0, 180 - vb)
            AddPoint(points, s * vl, 0, 90)
            If vl * System.Math.Tan(b) < vx Then AddPoint(points, 0, 0, vb)
            If vx / System.Math.Tan(b) > vr + vx / System.Math.Tan(a) Then AddPoint(points, s * vr, 0, va)
        End If
        AddPoint(points, 0, s * vx, 180)
        If vx > System.Math.Tan(a) * vr Then AddPoint(points, 0, 0, 90)
        If vx * System.Math.Tan(43 * deg2rad) > c Then AddPoint(points, -s * vr, 0, va)
        AddPoint(points, 0, 0, 133)
    End If
    Return points
End Function

Public Function getPointsCount(x As String, r As String, alpha As String, loadR As String, beta As String, dir As String, showLoadBlock As String) As Integer
    Return getPoints(x, r, alpha, loadR, beta, dir, showLoadBlock).Count
End Function

' Point index (1-based) of the list; past its end a point of three zeros.
Public Function getPoint(index As Integer, x As String, r As String, alpha As String, loadR As String, beta As String, dir As String, showLoadBlock As String) As Point
    Dim points As System.Collections.Generic.List(Of Point) = getPoints(x, r, alpha, loadR, beta, dir, showLoadBlock)
    If index < 1 OrElse index > points.Count Then Return New Point()
    Return points(index - 1)
End Function
)VB";

} // namespace

// A worked case of the script: X "2", R "4", alpha "45", direction "Forward" and load blocking
// "No" give c = 4 - 2 / tan 45 = 2. The list is then (0, 0, -43), (4, 0, 45), (0, 2, 180) and (0,
// 0, 133), because 2 > 4 and 2 * tan 43 = 1.87 > 2 both fail. getPointsCount returns 4, and
// getPoint with index 5 a point of zeros. The direction counts by its first letter, upper case
// only, so "forward" gives an empty list; a text that is no number counts as 0.
std::string_view ZoneShapeScript()
{
    // The view points into a string literal, which lives as long as the program, so callers may
    // keep it without a copy. The text starts right after the opening bracket, with the apostrophe
    // of the version line. The script must not contain a closing bracket followed by VB and a
    // double quote, which would end the literal early.
    return kScript;
}
