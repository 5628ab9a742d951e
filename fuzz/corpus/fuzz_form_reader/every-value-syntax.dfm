object FuzzForm: TFuzzFieldsForm
  Left = -$10
  Top = +5
  Width = 320
  Height = 240
  Tag = $FFFFFFFF
  Caption = 'It''s'#13#10'ok' +
    ' '#26085 + '本'#$41
  Color = clBtnFace
  Cursor = crHandPoint
  Enabled = True
  KeyPreview = false
  ShowHint = TRUE
  Hint = ''
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = #65325#65331' '#12468#12471#12483#12463
  Font.Style = [fsBold , fsItalic]
  Font.Pitch = fpFixed
  PixelsPerInch = 96
  TextHeight = 12
  ActiveControl = PickChar1
  OnClick = PickCharClick
  OnKeyDown = PickCharKeyDown
  object Label1: TLabel
    Caption = '&Label1'
    FocusControl = PickChar1
    Alignment = taCenter
    AutoSize = False
    WordWrap = True
    Transparent = True
    OnMouseDown = PickCharMouseDown
  end
  object PickChar1: TPickChar
    Alignment = taLeftJustify
    AutoSize = True
    BoxColor = $80000005
    BoxFont.Height = -12
    BoxFont.Name = 'DejaVu Sans'
    BoxFont.Style = []
    BoxType = pctTrueFalse
    BoxWidth = 25
    Modes = [pcmAddHint, pcmArrowWrap, pcmCaseSensitive, pcmClickChecked, pcmEnterNext]
    SelChar = #84
    SelectStr = '1 : True, 0 : False, T : True, F : False'
    Caption = '&PickChar1'
    Hint = 'choose: '
    ParentShowHint = False
    ShowHint = True
    TabOrder = 0
    TabStop = True
    OnClick = PickCharClick
    OnKeyUp = PickCharKeyUp
    OnMouseUp = PickCharMouseUp
  end
  object PickChar2: TPickChar
    BoxType = pctLongDayNames
    SelChar = ''''
    SelectStr = '1 : '#26085#26332#26085',  2 : x' + ', '':'' : colon'
    Enabled = False
    Visible = False
    PopupMenu = PopupMenu1
  end
  object CheckBox1: TCheckBox
    Caption = '&CheckBox1'
    AllowGrayed = True
    State = cbGrayed
    Checked = True
    TabOrder = 2
    OnClick = PickCharClick
  end
  object PopupMenu1: TPopupMenu
  end
end
