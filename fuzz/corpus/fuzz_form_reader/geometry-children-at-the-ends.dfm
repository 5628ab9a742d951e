object FuzzForm: TFuzzForm
  Width = 200
  Height = 100
  object PickChar1: TPickChar
    Left = 2147483600
    Top = 10
    Width = 1000
    AutoSize = False
  end
  object Label1: TLabel
    Left = -1
    Top = -1
    Width = -2147483648
    Height = -2147483648
    AutoSize = False
    Color = clRed
    Caption = 'wrapped'
  end
  object Label2: TLabel
    Left = 100
    Top = 50
    Width = 2147483647
    Height = 2147483647
    AutoSize = False
    Color = clLime
    Caption = 'past the end'
  end
  object CheckBox1: TCheckBox
    Left = 2147483647
    Top = 2147483647
    Width = 2147483647
    Height = 2147483647
  end
  object PickChar2: TPickChar
    Left = -2147483648
    Width = -2147483648
    Height = -2147483648
    AutoSize = False
    Alignment = taLeftJustify
  end
  object PickChar3: TPickChar
    Left = -2147483000
    Top = 0
    Width = 2147483647
    Height = 40
    AutoSize = False
    Alignment = taLeftJustify
    BoxWidth = -2147483648
    Caption = 'from the far left'
  end
end
