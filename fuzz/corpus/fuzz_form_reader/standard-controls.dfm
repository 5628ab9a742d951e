object FuzzForm: TFuzzForm
  Left = 0
  Top = 0
  Width = 320
  Height = 200
  Caption = 'Settings'
  OnResize = PickCharClick
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 30
    Align = alTop
    Alignment = taLeftJustify
    BevelInner = bvLowered
    BevelOuter = bvSpace
    Caption = 'Ready'
    TabOrder = 0
  end
  object GroupBox1: TGroupBox
    Left = 0
    Top = 30
    Width = 320
    Height = 170
    Align = alClient
    Caption = '&Options'
    TabOrder = 1
    OnResize = PickCharClick
    object Edit1: TEdit
      Left = 8
      Top = 20
      Width = 200
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      AutoSelect = False
      MaxLength = 3
      Text = 'h'#233'llo'
      TabOrder = 0
      OnChange = PickCharClick
      OnKeyDown = PickCharKeyDown
    end
    object PickChar1: TPickChar
      Left = 8
      Top = 50
      Width = 120
      Height = 17
      Caption = '&Yes or no'
      TabOrder = 1
    end
    object Button1: TButton
      Left = 150
      Top = 130
      Width = 75
      Height = 25
      Anchors = [akRight, akBottom]
      Caption = '&OK'
      Default = True
      ModalResult = 1
      TabOrder = 2
      OnClick = PickCharClick
    end
    object Button2: TButton
      Left = 235
      Top = 130
      Width = 75
      Height = 25
      Anchors = [akRight, akBottom]
      Cancel = True
      Caption = 'Cancel'
      Enabled = False
      ModalResult = 2
      TabOrder = 3
    end
    object Edit2: TEdit
      Left = 8
      Top = 80
      Width = 100
      Height = 21
      Anchors = []
      ReadOnly = True
      Text = 'fixed'
      TabOrder = 4
    end
  end
end
