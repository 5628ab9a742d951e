object MainForm: TFuzzFieldsForm
  Left = 200
  Top = 107
  Width = 200
  Height = 375
  Caption = 'MainForm'
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = #65325#65331' '#12468#12471#12483#12463
  Font.Style = []
  ShowHint = True
  PixelsPerInch = 96
  TextHeight = 12
  object Label1: TLabel
    Left = 104
    Top = 19
    Width = 36
    Height = 12
    Caption = 'Label1'
  end
  object PickChar1: TPickChar
    Left = 4
    Top = 16
    Width = 77
    Height = 18
    Alignment = taLeftJustify
    BoxFont.Charset = SHIFTJIS_CHARSET
    BoxFont.Color = clWindowText
    BoxFont.Height = -12
    BoxFont.Name = #65325#65331' '#65328#12468#12471#12483#12463
    BoxFont.Style = []
    BoxWidth = 25
    Modes = [pcmAddHint, pcmArrowWrap, pcmClickChecked, pcmEnterNext]
    SelChar = '0'
    SelectStr = '1 : Yes, 0 : No, Y : Yes, N : No'
    Caption = '&PickChar1'
    TabOrder = 0
    OnClick = PickCharClick
    OnKeyDown = PickCharKeyDown
    OnKeyUp = PickCharKeyUp
    OnMouseDown = PickCharMouseDown
    OnMouseUp = PickCharMouseUp
  end
  object PickChar2: TPickChar
    Left = 4
    Top = 52
    Width = 70
    Height = 18
    BoxFont.Charset = SHIFTJIS_CHARSET
    BoxFont.Color = clWindowText
    BoxFont.Height = -12
    BoxFont.Name = #65325#65331' '#65328#12468#12471#12483#12463
    BoxFont.Style = []
    BoxType = pctDayOfWeek
    BoxWidth = 18
    Modes = [pcmAddHint, pcmArrowWrap, pcmEnterNext]
    SelChar = '1'
    SelectStr = '1 : '#26085',  2 : '#26376',  3 : '#28779',  4 : '#27700',  5 : '#26408',  6 : '#37329',  7 : '#22303
    Caption = #26332#26085'(&D)'
    TabOrder = 1
    OnClick = PickCharClick
    OnKeyDown = PickCharKeyDown
    OnKeyUp = PickCharKeyUp
    OnMouseDown = PickCharMouseDown
    OnMouseUp = PickCharMouseUp
  end
  object CheckBox1: TCheckBox
    Left = 4
    Top = 88
    Width = 97
    Height = 17
    Caption = '&CheckBox1'
    TabOrder = 2
    OnClick = PickCharClick
    OnKeyDown = PickCharKeyDown
    OnKeyUp = PickCharKeyUp
    OnMouseDown = PickCharMouseDown
    OnMouseUp = PickCharMouseUp
  end
end
