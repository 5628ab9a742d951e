object FuzzForm: TFuzzForm
  Left = 0
  Top = 0
  Width = 120
  Height = 40
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 50
    Height = -2147483648
    Align = alTop
    TabOrder = 0
  end
  object Panel2: TPanel
    Left = 0
    Top = 0
    Width = -5
    Height = 2147483647
    Align = alLeft
    BevelInner = bvRaised
    TabOrder = 1
    object Button1: TButton
      Left = 2147483647
      Top = -2147483648
      Width = 2147483647
      Height = 25
      Anchors = [akRight, akBottom]
      TabOrder = 0
    end
  end
  object GroupBox1: TGroupBox
    Left = 10
    Top = 10
    Width = 0
    Height = 3
    Align = alClient
    Caption = '&Low'
    TabOrder = 2
    object Edit1: TEdit
      Left = 0
      Top = 0
      Width = 10
      Height = 21
      Align = alBottom
      TabOrder = 0
    end
    object Panel3: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 10
      Align = alClient
      TabOrder = 1
    end
    object Edit2: TEdit
      Left = -2147483648
      Top = 5
      Width = 2147483647
      Height = 21
      Anchors = []
      TabOrder = 2
    end
  end
end
